#include "ctl/Listing.h"

#include "sites/HostsLines.h"
#include "sites/PinnedLines.h"
#include "sites/SiteEntry.h"

#include <algorithm>

namespace fp::ctl {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fields are separated by blanks and by control characters (shown as blanks).
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isPlainAscii(QByteArrayView line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Control characters of a damaged line are shown as blanks, as in the site list.
QByteArray printable(QByteArrayView text) {
    QByteArray out(text.data(), text.size());
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            c = ' ';
    return out;
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isAsciiSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

// A line the program wrote, split as Parse_String splits it (ASCII: TABs only).
bool splitEntry(QByteArrayView line, ListedRow& row) {
    const qsizetype p1 = line.indexOf('\t');
    const qsizetype p2 = p1 < 0 ? -1 : line.indexOf('\t', p1 + 1);
    if (p2 < 0)
        return false;
    QByteArrayView address = line.first(p1);
    while (!address.isEmpty() && address.front() == ' ')
        address = address.sliced(1);
    while (!address.isEmpty() && address.back() == ' ')
        address.chop(1);
    const QByteArrayView rest = line.sliced(std::min(p2 + 2, line.size()));
    const qsizetype marker = rest.indexOf(QByteArrayView(sites::kMarker));
    row.address = printable(address);
    row.host = printable(line.sliced(p1 + 1, p2 - p1 - 1));
    row.comment = marker < 0 ? QByteArray() : printable(rest.first(marker));
    return true;
}

// Any other line: its blank-separated fields before the "#", the comment after it.
void splitOther(QByteArrayView line, ListedRow& row) {
    const qsizetype hash = line.indexOf('#');
    const QByteArrayView entry = hash < 0 ? line : line.first(hash);
    row.comment = hash < 0 ? QByteArray() : trimmed(printable(line.sliced(hash + 1))).toByteArray();
    row.address.clear();
    row.host.clear();
    qsizetype at = 0;
    while (at < entry.size()) {
        while (at < entry.size() && isBlankOrControl(entry[at]))
            ++at;
        qsizetype end = at;
        while (end < entry.size() && !isBlankOrControl(entry[end]))
            ++end;
        if (end == at)
            break;
        const QByteArray field = printable(entry.sliced(at, end - at));
        if (row.address.isEmpty()) {
            row.address = field;
        } else {
            if (!row.host.isEmpty())
                row.host += ' ';
            row.host += field;
        }
        at = end;
    }
}

void appendColumn(QByteArray& out, const QByteArray& column) {
    for (char c : column)
        out += c == '\t' ? ' ' : c;
}

void appendJsonString(QByteArray& out, const QByteArray& text) {
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

template <class Visit> void forEachRow(QByteArrayView content, Visit&& visit) {
    ListedRow row;
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        if (listedRow(content.sliced(span.start, span.end - span.start), row))
            visit(row);
    });
}

} // namespace

bool listedRow(QByteArrayView line, ListedRow& row) {
    row.pinned = sites::isPinnedLine(line);
    if (!isPlainAscii(line)) {
        const sites::SiteColumns columns = sites::displayColumns(line);
        row.address = columns.address.toUtf8();
        row.host = columns.host.toUtf8();
        row.comment = columns.comment.toUtf8();
    } else if (!(line.contains(QByteArrayView(sites::kMarker)) && splitEntry(line, row))) {
        splitOther(line, row);
    }
    return !row.address.isEmpty();
}

QByteArray listAsText(QByteArrayView content) {
    QByteArray out;
    out.reserve(content.size() + content.size() / 4);
    forEachRow(content, [&](const ListedRow& row) {
        appendColumn(out, row.address);
        out += '\t';
        appendColumn(out, row.host);
        out += row.pinned ? "\tpinned\t" : "\tother\t";
        appendColumn(out, row.comment);
        out += '\n';
    });
    return out;
}

QByteArray listAsJson(QByteArrayView content) {
    QByteArray out;
    out.reserve(content.size() * 2);
    out += '[';
    bool first = true;
    forEachRow(content, [&](const ListedRow& row) {
        out += first ? "\n  {\"address\": " : ",\n  {\"address\": ";
        first = false;
        appendJsonString(out, row.address);
        out += ", \"host\": ";
        appendJsonString(out, row.host);
        out += ", \"comment\": ";
        appendJsonString(out, row.comment);
        out += row.pinned ? ", \"pinned\": true}" : ", \"pinned\": false}";
    });
    out += first ? "]\n" : "\n]\n";
    return out;
}

} // namespace fp::ctl
