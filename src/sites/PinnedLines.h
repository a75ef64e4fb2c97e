#pragma once

#include "sites/HostsFile.h"
#include "sites/PinRefresh.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace fp::sites {

// The rows of the hosts file with some of the program's lines changed or removed.
struct PinRewrite {
    SiteList rows;
    qsizetype changedLines = 0; // none: the rows are the file as it was read
    bool fileChanged = false;   // the file no longer held what was read: nothing to write
};

// How a rewrite of the hosts file ended.
enum class RewriteOutcome {
    Written,
    Unchanged,   // the rewrite would leave the file as it is: nothing was written
    FileChanged, // the file no longer holds what was read: nothing was written
};

// The lines the program wrote (see isSiteEntry) in the hosts file, read for a refresh or a
// removal, and the file rewritten from them. Only those lines are ever changed; every other
// byte of the file, line ends included, stays as it is. The file is read once, as rows that
// read their lines from it when written; only the pins are held.
class PinnedLines {
public:
    // The pins of these hosts (matched as hostMatches does), or all when none is named, in the
    // hosts file as it is now.
    static PinnedLines read(const QStringList& hosts = {});
    // The same in content held in memory, which was never the file: it is never written.
    static PinnedLines fromBytes(QByteArray content, const QStringList& hosts = {});

    // The pins in file order: all that were read, or those of the given hosts.
    QList<Pin> pins(const QStringList& hosts = {}) const;

    // The file with each change's replacement in place of the pinned address, on every line
    // that pins that host to that address: only the address's bytes change.
    PinRewrite withReplacements(const QList<PinVerdict>& changes) const;
    // The file without the program's lines for these hosts, each with its line end.
    PinRewrite withoutHosts(const QStringList& hosts) const;

    // Replaces the hosts file by the rewritten rows in one atomic step, through the same route
    // as a save of the site list (directly, or through the privileged helper), but only while
    // the file still holds what was read: a file that another program changed meanwhile is
    // never overwritten. Once per object.
    RewriteOutcome write(const PinRewrite& rewrite);

private:
    // Where a pin stands in the file.
    struct Line {
        std::int32_t row;
        qsizetype addressStart; // the address's bytes in the line
        qsizetype addressEnd;
    };

    explicit PinnedLines(QStringList hosts) : m_hosts(std::move(hosts)) {}
    // Keeps a line of the file that the program wrote for one of the hosts wanted.
    void take(std::int32_t row, QByteArrayView line);

    QStringList m_hosts;
    FileRows m_file;
    QList<Pin> m_pins;
    QList<Line> m_lines; // of each pin
};

// True when a pin's host is one of `hosts`: the same name without regard to case, or the same
// after a leading "www." (the program writes hosts without it).
bool hostMatches(const QString& pinned, const QStringList& hosts);

} // namespace fp::sites
