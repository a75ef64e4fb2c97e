#include "sites/SiteEntry.h"

#include <QStringList>

#include <cstring>

namespace fp::sites {

namespace {

const QChar kNoBreakSpace(0x00A0);

QString withoutLineBreaks(QString field) {
    for (QChar& c : field)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return field;
}

qsizetype nextSeparator(const QString& line, qsizetype from) {
    for (qsizetype i = from; i < line.size(); ++i)
        if (line[i] == QLatin1Char('\t') || line[i] == kNoBreakSpace)
            return i;
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isPlainAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Without an early way out, so that the loop goes through the vector unit.
bool isPlainAscii(QByteArrayView text) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Where the marker starts when it ends the line (blanks may follow it); -1 when it does not.
qsizetype markerAtEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
        line.chop(1);
    const QByteArrayView marker(kMarker);
    const qsizetype at = line.size() - marker.size();
    const bool ends = at >= 0 && std::memcmp(line.data() + at, marker.data(),
                                             static_cast<size_t>(marker.size())) == 0;
    return ends ? at : -1;
}

// A line's fields as its bytes give them, where each lies in the line.
struct Split {
    enum class Answer { No, Yes, Decode };
    Answer answer = Answer::No;
    qsizetype addressStart = 0;
    qsizetype addressEnd = 0;
    qsizetype hostStart = 0;
    qsizetype hostEnd = 0;
};

// Splits a line whose marker starts at `markerAt` at its first two separators when its bytes
// tell without decoding it: plain ASCII up to the second separator, a TAB each. A byte beyond
// ASCII on the way may be a no-break space, which only the decoded line can tell (Decode).
Split splitPlainFields(QByteArrayView line, qsizetype markerAt) {
    Split split;
    qsizetype start = 0;
    while (start < markerAt && line[start] == ' ')
        ++start;
    qsizetype end = start;
    while (end < markerAt && (isDigit(line[end]) || line[end] == '.'))
        ++end;
    qsizetype p1 = end;
    while (p1 < markerAt && line[p1] == ' ')
        ++p1;
    // The marker holds no separator, so both must come before it, with the "#" between.
    if (p1 == markerAt)
        return split;
    if (line[p1] != '\t') {
        split.answer = isPlainAscii(line[p1]) ? Split::Answer::No : Split::Answer::Decode;
        return split;
    }
    // The host runs to the next TAB; a byte beyond ASCII in it may be a no-break space.
    const char* tab = static_cast<const char*>(
        std::memchr(line.data() + p1 + 1, '\t', static_cast<size_t>(markerAt - p1 - 1)));
    const qsizetype p2 = tab ? tab - line.data() : markerAt;
    if (!isPlainAscii(line.sliced(p1 + 1, p2 - p1 - 1))) {
        split.answer = Split::Answer::Decode;
        return split;
    }
    if (p2 == markerAt || p2 + 2 > markerAt)
        return split;
    return {Split::Answer::Yes, start, end, p1 + 1, p2};
}

// The same rule on the decoded line, for a line whose bytes do not tell.
std::optional<SiteEntryFields> decodedFields(QByteArrayView bytes) {
    const QString line = decodeLine(bytes);
    const qsizetype p1 = nextSeparator(line, 0);
    const qsizetype p2 = p1 < 0 ? -1 : nextSeparator(line, p1 + 1);
    if (p2 < 0)
        return std::nullopt;
    QStringView text(line);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    const QLatin1StringView marker(kMarker);
    if (!text.endsWith(marker) || text.size() - marker.size() < p2 + 2)
        return std::nullopt;
    qsizetype start = 0;
    while (start < p1 && line[start] == u' ')
        ++start;
    qsizetype end = p1;
    while (end > start && line[end - 1] == u' ')
        --end;
    // Only blanks come before the address: its characters are its bytes, at the same places.
    QByteArray address;
    for (qsizetype i = start; i < end; ++i) {
        if (line[i].unicode() >= 0x80)
            return std::nullopt;
        address += static_cast<char>(line[i].unicode());
    }
    const std::optional<platform::Ipv4Address> parsed = parseDottedAddress(address);
    if (!parsed)
        return std::nullopt;
    return SiteEntryFields{*parsed, start, end, line.mid(p1 + 1, p2 - p1 - 1)};
}

// The rule of isSiteEntry; the host is made only when it is wanted.
std::optional<SiteEntryFields> entryFields(QByteArrayView line, bool withHost) {
    const qsizetype markerAt = markerAtEnd(line);
    if (markerAt < 0)
        return std::nullopt;
    const Split split = splitPlainFields(line, markerAt);
    switch (split.answer) {
    case Split::Answer::No:
        return std::nullopt;
    case Split::Answer::Decode:
        return decodedFields(line);
    case Split::Answer::Yes:
        break;
    }
    const std::optional<platform::Ipv4Address> address =
        parseDottedAddress(line.sliced(split.addressStart, split.addressEnd - split.addressStart));
    if (!address)
        return std::nullopt;
    SiteEntryFields fields{*address, split.addressStart, split.addressEnd, {}};
    if (withHost)
        fields.host =
            QString::fromLatin1(line.sliced(split.hostStart, split.hostEnd - split.hostStart));
    return fields;
}

// Control characters of a damaged line are shown as blanks.
QString printable(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return text;
}

} // namespace

QByteArray formatSiteEntry(const QString& address, const QString& host, const QString& comment,
                           LineEnd lineEnd) {
    QString line = withoutLineBreaks(address) + QLatin1Char('\t') + withoutLineBreaks(host) +
                   QStringLiteral("\t#") + withoutLineBreaks(comment) + QLatin1String(kMarker);
    return line.toUtf8().append(lineEndBytes(lineEnd));
}

SiteColumns withoutLineBreaks(SiteColumns columns) {
    return {withoutLineBreaks(std::move(columns.address)),
            withoutLineBreaks(std::move(columns.host)),
            withoutLineBreaks(std::move(columns.comment))};
}

std::optional<SiteColumns> Parse_String(const QString& line) {
    const qsizetype p1 = nextSeparator(line, 0);
    if (p1 < 0)
        return std::nullopt;
    const qsizetype p2 = nextSeparator(line, p1 + 1);
    if (p2 < 0)
        return std::nullopt;
    SiteColumns columns;
    // Only blanks are trimmed from the address.
    columns.address = line.left(p1);
    while (columns.address.startsWith(QLatin1Char(' ')))
        columns.address.remove(0, 1);
    while (columns.address.endsWith(QLatin1Char(' ')))
        columns.address.chop(1);
    columns.host = line.mid(p1 + 1, p2 - p1 - 1);
    const QString rest = line.mid(p2 + 2);
    const qsizetype marker = rest.indexOf(QLatin1String(kMarker));
    if (marker >= 0)
        columns.comment = rest.left(marker);
    return columns;
}

QString decodeLine(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<platform::Ipv4Address> parseDottedAddress(QByteArrayView text) {
    platform::Ipv4Address address{};
    qsizetype at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
        int value = 0;
        int digits = 0;
        const qsizetype first = at;
        while (at < text.size() && isDigit(text[at]) && digits < 4) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        // A leading zero is refused, as the system's resolver refuses it ("010" is no octet).
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[first] == '0'))
            return std::nullopt;
        address[static_cast<size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size())
        return std::nullopt;
    return address;
}

bool isSiteEntry(QByteArrayView line) {
    return entryFields(line, false).has_value();
}

std::optional<SiteEntryFields> siteEntryFields(QByteArrayView line) {
    return entryFields(line, true);
}

SiteColumns displayColumns(QByteArrayView bytes) {
    const QString line = decodeLine(bytes);
    if (line.contains(QLatin1String(kMarker))) {
        if (auto columns = Parse_String(line))
            return {printable(columns->address), printable(columns->host),
                    printable(columns->comment)};
    }
    SiteColumns columns;
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    const QString entry = hash < 0 ? line : line.left(hash);
    if (hash >= 0)
        columns.comment = printable(line.mid(hash + 1)).trimmed();
    const QStringList fields =
        printable(entry).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!fields.isEmpty()) {
        columns.address = fields.first();
        columns.host = fields.mid(1).join(QLatin1Char(' '));
    }
    return columns;
}

} // namespace fp::sites
