#pragma once

#include "sites/HostsLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace fp::sites {

// The marker that ends the comment of every line the program writes.
inline constexpr char kMarker[] = " - Ombrel Fleetpath";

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
// marker (empty without one). Nothing when the line has fewer than two separators.
std::optional<SiteColumns> Parse_String(const QString& line);

// Decodes a line of the hosts file: UTF-8 where it is valid, else byte for byte.
QString decodeLine(QByteArrayView bytes);

// True for a line the program wrote: a SiteEntry with its marker.
bool isSiteEntry(QByteArrayView line);

// The columns a line of the file shows in the site list: a SiteEntry as Parse_String splits
// it; any other line (a comment, "127.0.0.1 localhost") by its blanks and its "#".
SiteColumns displayColumns(QByteArrayView line);

} // namespace fp::sites
