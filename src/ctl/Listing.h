#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <string>

namespace fp::ctl {

// One address line of the hosts file as `list` shows it: the columns of the site list, in
// UTF-8, and whether the program wrote the line. The columns view the line itself where they
// can, or the row's own storage (a damaged or non-ASCII line); a row is reused line after line,
// so that listing a large file allocates next to nothing.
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

// Every address line of the content, one per output line: address, host, "pinned" or
// "other", comment, separated by TABs (TABs inside a column are shown as blanks).
void listAsText(QByteArrayView content, const ListingSink& write);
// The same rows as a JSON array of objects {"address", "host", "comment", "pinned"}.
void listAsJson(QByteArrayView content, const ListingSink& write);

// The same, whole.
QByteArray listAsText(QByteArrayView content);
QByteArray listAsJson(QByteArrayView content);

} // namespace fp::ctl
