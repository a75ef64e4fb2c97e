#pragma once

#include "sites/PinRefresh.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace fp::sites {

// The lines the program wrote in one content of the hosts file (their comment ends in the
// marker, their address is a dotted IPv4 address), read for a refresh or a removal, and the
// content rewritten from them. Only those lines are ever changed; every other byte of the
// content, line ends included, stays as it is.
class PinnedLines {
public:
    explicit PinnedLines(QByteArray content);
    // The hosts file as it is now.
    static PinnedLines ofHostsFile();

    const QByteArray& content() const { return m_content; }

    // The pins in file order: all of them, or those of the given hosts (matched without
    // regard to case, with or without a leading "www.").
    QList<Pin> pins(const QStringList& hosts = {}) const;

    // The content with each change's replacement in place of the pinned address, on every
    // line that pins that host to that address: only the address field changes.
    QByteArray withReplacements(const QList<PinVerdict>& changes) const;
    // The content without the program's lines for these hosts, each with its line end.
    QByteArray withoutHosts(const QStringList& hosts) const;

private:
    struct Line {
        Pin pin;
        qsizetype start;        // the line's first byte
        qsizetype next;         // the first byte after its line end
        qsizetype addressStart; // the address field, as written
        qsizetype addressEnd;
    };

    void index();

    QByteArray m_content;
    QList<Line> m_lines;
};

// True for a line the program wrote: its comment ends in the marker (blanks may follow).
bool isPinnedLine(QByteArrayView line);

// A dotted IPv4 address ("192.0.2.1"): four decimal numbers of 0 to 255 without leading
// zeros, nothing else; so its text is always the one ICMP::DottedAddress writes.
std::optional<platform::Ipv4Address> parseDottedAddress(QStringView text);

// True when a pin's host is one of `hosts`: the same name without regard to case, or the same
// after a leading "www." (the program writes hosts without it).
bool hostMatches(const QString& pinned, const QStringList& hosts);

// How a rewrite of the hosts file ended.
enum class RewriteOutcome {
    Written,
    Unchanged,   // the rewrite would leave the content as it is: nothing was written
    FileChanged, // the file no longer holds what was read: nothing was written
};

// Replaces the hosts file by `rewritten` in one atomic step, through the same route as a save
// of the site list (directly, or through the privileged helper), but only while the file
// still holds `read`: a file that another program changed meanwhile is never overwritten.
RewriteOutcome rewriteHostsFile(const QByteArray& read, const QByteArray& rewritten);

} // namespace fp::sites
