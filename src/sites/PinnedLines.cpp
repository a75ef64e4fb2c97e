#include "sites/PinnedLines.h"

#include "sites/HostsLines.h"
#include "sites/ICMP.h"
#include "sites/SiteEntry.h"

#include <QHash>

namespace fp::sites {

namespace {

constexpr QLatin1StringView kWww("www.");

QString withoutWww(const QString& host) {
    return host.startsWith(kWww, Qt::CaseInsensitive) ? host.mid(kWww.size()) : host;
}

// A pin as a key: its host folded to lower case, and its address.
QString keyOf(const Pin& pin) {
    return pin.host.toLower() + u' ' + ICMP::DottedAddress(pin.address);
}

QHash<QString, platform::Ipv4Address> replacementsOf(const QList<PinVerdict>& changes) {
    QHash<QString, platform::Ipv4Address> replacements;
    for (const PinVerdict& change : changes) {
        if (!change.replacement)
            continue;
        replacements.insert(keyOf(change.pin), *change.replacement);
    }
    return replacements;
}

} // namespace

bool hostMatches(const QString& pinned, const QStringList& hosts) {
    const QString bare = withoutWww(pinned);
    for (const QString& host : hosts)
        if (withoutWww(host).compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

PinnedLines PinnedLines::read(const QStringList& hosts) {
    PinnedLines lines(hosts);
    lines.m_file =
        HostsFile::read([&lines](std::int32_t row, QByteArrayView line) { lines.take(row, line); });
    return lines;
}

PinnedLines PinnedLines::fromBytes(QByteArray content, const QStringList& hosts) {
    PinnedLines lines(hosts);
    std::int32_t row = 0;
    forEachLine(content, [&](const LineSpan& span) {
        lines.take(row++, QByteArrayView(content).sliced(span.start, span.length()));
    });
    lines.m_file.rows = SiteList::fromBytes(std::move(content));
    return lines;
}

void PinnedLines::take(std::int32_t row, QByteArrayView line) {
    std::optional<SiteEntryFields> fields = siteEntryFields(line);
    if (!fields || fields->host.isEmpty())
        return;
    if (!m_hosts.isEmpty() && !hostMatches(fields->host, m_hosts))
        return;
    m_lines.append({{std::move(fields->host), fields->address},
                    row,
                    fields->addressStart,
                    fields->addressEnd});
}

QList<Pin> PinnedLines::pins(const QStringList& hosts) const {
    QList<Pin> found;
    for (const Line& line : m_lines)
        if (hosts.isEmpty() || hostMatches(line.pin.host, hosts))
            found.append(line.pin);
    return found;
}

PinRewrite PinnedLines::withReplacements(const QList<PinVerdict>& changes) const {
    const QHash<QString, platform::Ipv4Address> replacements = replacementsOf(changes);
    PinRewrite rewrite{m_file.rows};
    for (const Line& line : m_lines) {
        const auto replacement = replacements.constFind(keyOf(line.pin));
        if (replacement == replacements.cend() || *replacement == line.pin.address)
            continue;
        rewrite.rows.replaceInLine(line.row, line.addressStart, line.addressEnd,
                                   ICMP::DottedAddress(*replacement).toLatin1());
        ++rewrite.changedLines;
    }
    return rewrite;
}

PinRewrite PinnedLines::withoutHosts(const QStringList& hosts) const {
    PinRewrite rewrite{m_file.rows};
    // From the last, so that the rows still to go keep their numbers.
    for (auto line = m_lines.crbegin(); line != m_lines.crend(); ++line) {
        if (!hostMatches(line->pin.host, hosts))
            continue;
        rewrite.rows.remove(line->row);
        ++rewrite.changedLines;
    }
    return rewrite;
}

RewriteOutcome PinnedLines::write(const PinRewrite& rewrite) {
    if (!HostsFile::holds(m_file.fingerprint))
        return RewriteOutcome::FileChanged;
    if (rewrite.changedLines == 0)
        return RewriteOutcome::Unchanged;
    HostsFile::save(rewrite.rows);
    return RewriteOutcome::Written;
}

} // namespace fp::sites
