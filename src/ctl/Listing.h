#pragma once

// fleetpathctl's listing of the hosts file, on its bytes and without Qt: the full program and
// the quick listing that starts without loading Qt share it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fp::ctl {

// One address line of the hosts file as `list` shows it: the columns of the site list, in
// UTF-8, and whether the program wrote the line. The columns view the line itself where they
// can, or the row's own storage (a damaged or non-ASCII line); a row is reused line after line,
// so that listing a large file allocates next to nothing. The address and the host never hold a
// TAB (the fields of a line are split at them; a TAB that decoding left is shown as a blank).
struct ListedRow {
    std::string_view address;
    std::string_view host;
    std::string_view comment;
    bool pinned = false;
    std::string storage[3];
};

// Fills the row of a line that holds a byte beyond ASCII: only the program's decoding knows
// what it shows (see DecodedRows.h).
using DecodedRow = void (*)(std::string_view line, ListedRow& row);

// The row a line shows, as the site list shows it; false for a line that maps nothing (blank,
// or only a comment). Plain ASCII lines, nearly all of a hosts file, are split without
// decoding them; any other goes to `decoded`.
bool listedRow(std::string_view line, ListedRow& row, DecodedRow decoded);

// Takes the listing piece by piece, some 64 KiB at a time.
using ListingSink = std::function<void(std::string_view)>;

// Lists the address lines of a file as they come, one per output line: as Text, address, host,
// "pinned" or "other", comment, separated by TABs (TABs inside a column are shown as blanks);
// as Json, an array of objects {"address", "host", "comment", "pinned"}. The output is handed
// on in pieces, so that a large listing never sits whole in memory.
// Bytes appended at the end, without the clearing of new room that std::string's resize does:
// every row of a listing goes through it.
class OutputBuffer {
public:
    explicit OutputBuffer(std::size_t capacity);
    // Room for `count` more bytes at the end, to be filled by the caller.
    char* extend(std::size_t count) {
        if (m_capacity - m_size < count)
            grow(count);
        char* room = m_bytes.get() + m_size;
        m_size += count;
        return room;
    }
    void append(std::string_view bytes);
    OutputBuffer& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    OutputBuffer& operator+=(char c) {
        *extend(1) = c;
        return *this;
    }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_bytes.get(), m_size}; }
    void clear() { m_size = 0; }

private:
    void grow(std::size_t count);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

class Listing {
public:
    enum class Format { Text, Json };

    Listing(Format format, ListingSink write, DecodedRow decoded);
    // Goes on with a listing that another process began and had written `rowsWritten` rows of.
    Listing(Format format, ListingSink write, DecodedRow decoded, std::int64_t rowsWritten);
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // The next line of the file, without its line end.
    void line(std::string_view line);
    // The file ends: the rest of the output is handed on. (A listing that is never finished,
    // because reading failed, does not end its JSON array.)
    void finish();
    // Hands on what is listed so far, for another process to go on (see the second
    // constructor); the number of rows written.
    std::int64_t suspend();

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void appendText(const ListedRow& row);
    void appendJson(const ListedRow& row);
    void flush();

    Format m_format;
    ListingSink m_write;
    DecodedRow m_decoded;
    OutputBuffer m_out{kChunk + 4096};
    ListedRow m_row;
    std::int64_t m_rows = 0;
    bool m_finished = false;
};

} // namespace fp::ctl
