#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <string>

namespace fp::ctl {

// One address line of the hosts file as `list` shows it: the columns of the site list, in
// UTF-8, and whether the program wrote the line. The columns view the line itself where they
// can, or the row's own storage (a damaged or non-ASCII line); a row is reused line after line,
// so that listing a large file allocates next to nothing. The address and the host never hold a
// TAB (the fields of a line are split at them; a TAB that decoding left is shown as a blank).
struct ListedRow {
    QByteArrayView address;
    QByteArrayView host;
    QByteArrayView comment;
    bool pinned = false;
    std::string storage[3];
};

// The row a line shows, as the site list shows it; false for a line that maps nothing (blank,
// or only a comment). Plain ASCII lines, nearly all of a hosts file, are split without
// decoding them.
bool listedRow(QByteArrayView line, ListedRow& row);

// Takes the listing piece by piece, some 64 KiB at a time.
using ListingSink = std::function<void(QByteArrayView)>;

// Lists the address lines of a file as they come, one per output line: as Text, address, host,
// "pinned" or "other", comment, separated by TABs (TABs inside a column are shown as blanks);
// as Json, an array of objects {"address", "host", "comment", "pinned"}. The output is handed
// on in pieces, so that a large listing never sits whole in memory.
class Listing {
public:
    enum class Format { Text, Json };

    Listing(Format format, ListingSink write);
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // The next line of the file, without its line end.
    void line(QByteArrayView line);
    // The file ends: the rest of the output is handed on. (A listing that is never finished,
    // because reading failed, does not end its JSON array.)
    void finish();

private:
    static constexpr size_t kChunk = 64 * 1024;

    void appendText(const ListedRow& row);
    void appendJson(const ListedRow& row);
    void flush();

    Format m_format;
    ListingSink m_write;
    std::string m_out;
    ListedRow m_row;
    qint64 m_rows = 0;
    bool m_finished = false;
};

// The listing of a whole content.
QByteArray listAsText(QByteArrayView content);
QByteArray listAsJson(QByteArrayView content);

} // namespace fp::ctl
