#pragma once

#include "platform/Network.h"
#include "sites/HostsLines.h"
#include "sites/SiteLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace fp::sites {

// The three columns of the site list: "DNS", "URL" and "Desc.".
struct SiteColumns {
    QString address;
    QString host;
    QString comment;
    friend bool operator==(const SiteColumns&, const SiteColumns&) = default;
};

// One SiteEntry line: address, TAB, host, TAB, "#", comment, marker and the line end, which is
// the one the file's lines end with. CR, LF and NUL in a field become blanks, so that no field
// can start a line of its own.
QByteArray formatSiteEntry(const QString& address, const QString& host, const QString& comment,
                           LineEnd lineEnd);

// The columns as a SiteEntry holds them: CR, LF and NUL made blanks.
SiteColumns withoutLineBreaks(SiteColumns columns);

// Splits a line at its first two separators (TAB or the no-break space): the address
// trimmed of blanks, the host between them, and the comment after the "#" up to the first
// marker (empty without one). Nothing when the line has fewer than two separators, or when a
// failure inside was reported (as "frmMain Parse_String").
std::optional<SiteColumns> Parse_String(const QString& line);

// Decodes a line of the hosts file: UTF-8 where it is valid, else byte for byte.
QString decodeLine(QByteArrayView bytes);

// parseDottedAddress of SiteLine.h on a Qt view.
std::optional<platform::Ipv4Address> parseDottedAddress(QByteArrayView text);

// True for a line the program wrote: a line of three fields (Parse_String finds its two
// separators) whose comment ends in the marker (blanks may follow) and whose address is a
// dotted IPv4 address. A line that carries the marker elsewhere is someone else's.
bool isSiteEntry(QByteArrayView line);

// What a refresh or a removal needs of a line the program wrote.
struct SiteEntryFields {
    platform::Ipv4Address address{};
    qsizetype addressStart = 0; // the address's bytes in the line
    qsizetype addressEnd = 0;
    QString host;
};
// The fields of a line that isSiteEntry accepts; nothing for any other line.
std::optional<SiteEntryFields> siteEntryFields(QByteArrayView line);

// The columns a line of the file shows in the site list: a SiteEntry as Parse_String splits
// it; any other line (a comment, "127.0.0.1 localhost") by its blanks and its "#".
SiteColumns displayColumns(QByteArrayView line);

} // namespace fp::sites
