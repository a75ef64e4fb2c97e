#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace fp::ctl {

// One address line of the hosts file as `list` shows it: the columns of the site list, in
// UTF-8, and whether the program wrote the line.
struct ListedRow {
    QByteArray address;
    QByteArray host;
    QByteArray comment;
    bool pinned = false;
};

// The row a line shows, as the site list shows it; false for a line that maps nothing (blank,
// or only a comment). Plain ASCII lines, nearly all of a hosts file, are split without
// decoding them.
bool listedRow(QByteArrayView line, ListedRow& row);

// Every address line of the content, one per output line: address, host, "pinned" or
// "other", comment, separated by TABs (TABs inside a column are shown as blanks).
QByteArray listAsText(QByteArrayView content);
// The same rows as a JSON array of objects {"address", "host", "comment", "pinned"}.
QByteArray listAsJson(QByteArrayView content);

} // namespace fp::ctl
