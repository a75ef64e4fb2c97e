/*
 * Writes the lines the program puts in the hosts file and recognises them again. entryFields first
 * asks siteLineBytes about the raw bytes. Only when a byte beyond ASCII could be a no-break space
 * does decodedFields apply the same rule to the decoded text. Parse_String and displayColumns
 * split lines for the site list. A line that is not a SiteEntry is split at its blanks and its
 * "#", so every line gets some columns.
 */
#include "sites/SiteEntry.h"

#include "errors/Procedure.h"

#include <QStringList>

namespace fp::sites {

namespace {

// A separator as TAB is, but only in decoded text: in the file it is two UTF-8 bytes or one
// Latin-1 byte, which is why byte-level splitting hands such lines over here.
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
    // The host is taken from the decoded line, so unlike the byte path it may hold characters
    // beyond ASCII.
    return SiteEntryFields{*parsed, start, end, line.mid(p1 + 1, p2 - p1 - 1)};
}

// The rule of isSiteEntry; the host is made only when it is wanted.
std::optional<SiteEntryFields> entryFields(QByteArrayView line, bool withHost) {
    const SiteLineBytes split = siteLineBytes(std::string_view(line.data(), line.size()));
    switch (split.answer) {
    case SiteLineBytes::Answer::No:
        return std::nullopt;
    case SiteLineBytes::Answer::Decode:
        return decodedFields(line);
    case SiteLineBytes::Answer::Yes:
        break;
    }
    // Yes means the host's bytes are plain ASCII, so reading them as Latin-1 gives the same text
    // as UTF-8 would.
    SiteEntryFields fields{split.address, split.addressStart, split.addressEnd, {}};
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
    // The line is written as UTF-8, whichever way the file's other lines were decoded.
    return line.toUtf8().append(lineEndBytes(lineEnd));
}

SiteColumns withoutLineBreaks(SiteColumns columns) {
    return {withoutLineBreaks(std::move(columns.address)),
            withoutLineBreaks(std::move(columns.host)),
            withoutLineBreaks(std::move(columns.comment))};
}

std::optional<SiteColumns> Parse_String(const QString& line) {
    std::optional<SiteColumns> split;
    Procedure proc(QStringLiteral("frmMain Parse_String"));
    proc.run([&] {
        proc.at(110);
        const qsizetype p1 = nextSeparator(line, 0);
        if (p1 < 0)
            return;
        const qsizetype p2 = nextSeparator(line, p1 + 1);
        if (p2 < 0)
            return;
        proc.at(120);
        SiteColumns columns;
        // Only blanks are trimmed from the address.
        columns.address = line.left(p1);
        // Only spaces are trimmed, one at a time from each end. The host and the comment keep
        // theirs.
        while (columns.address.startsWith(QLatin1Char(' ')))
            columns.address.remove(0, 1);
        while (columns.address.endsWith(QLatin1Char(' ')))
            columns.address.chop(1);
        proc.at(130);
        columns.host = line.mid(p1 + 1, p2 - p1 - 1);
        proc.at(140);
        // The character after the second separator is skipped unread; formatSiteEntry writes "#"
        // there. The comment then runs up to the first marker, so a marker typed inside a comment
        // cuts it short.
        const QString rest = line.mid(p2 + 2);
        const qsizetype marker = rest.indexOf(QLatin1String(kMarker));
        if (marker >= 0)
            columns.comment = rest.left(marker);
        split = std::move(columns);
    });
    return split;
}

QString decodeLine(QByteArrayView bytes) {
    // The Latin-1 fallback maps each byte to one character, so decoding never fails and never
    // loses a byte.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<platform::Ipv4Address> parseDottedAddress(QByteArrayView text) {
    return parseDottedAddress(std::string_view(text.data(), text.size()));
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
        // A line that holds the marker but has fewer than two separators falls through to the
        // split by blanks below.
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
