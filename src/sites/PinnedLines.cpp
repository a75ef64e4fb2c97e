/*
 * Collects the pinned lines of the hosts file and rewrites them. take keeps each line that parses
 * as a site entry with a host, optionally only for the named hosts. It records the pin in m_pins
 * and its row and address span at the same index in m_lines. withReplacements and withoutHosts
 * build a PinRewrite from a copy of the rows read. write saves it only while the file still
 * matches the fingerprint taken when it was read.
 */
#include "sites/PinnedLines.h"

#include "sites/HostsLines.h"
#include "sites/ICMP.h"
#include "sites/SiteEntry.h"

#include <QMultiHash>

namespace fp::sites {

namespace {

constexpr QLatin1StringView kWww("www.");

QString withoutWww(const QString& host) {
    return host.startsWith(kWww, Qt::CaseInsensitive) ? host.mid(kWww.size()) : host;
}

// A change to make: the host whose pin it replaces, and the new address.
struct Replacement {
    QString host;
    platform::Ipv4Address address;
};

quint32 keyOf(const platform::Ipv4Address& address) {
    // Packs the four octets, first highest, into one hashable number.
    return quint32(address[0]) << 24 | quint32(address[1]) << 16 | quint32(address[2]) << 8 |
           address[3];
}

// The replacements by the address they replace: most lines of a large file are passed over by
// their address alone.
QMultiHash<quint32, Replacement> replacementsOf(const QList<PinVerdict>& changes) {
    QMultiHash<quint32, Replacement> replacements;
    for (const PinVerdict& change : changes)
        if (change.replacement && *change.replacement != change.pin.address)
            replacements.insert(keyOf(change.pin.address), {change.pin.host, *change.replacement});
    return replacements;
}

// The new address of a pin; nothing when it stays.
std::optional<platform::Ipv4Address> replacementOf(const Pin& pin,
                                                   const QMultiHash<quint32, Replacement>& all) {
    const auto [first, last] = all.equal_range(keyOf(pin.address));
    for (auto found = first; found != last; ++found)
        if (found->host.compare(pin.host, Qt::CaseInsensitive) == 0)
            return found->address;
    return std::nullopt;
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
    // The callback fills lines row by row while the file is read; the read's result then supplies
    // the rows and the fingerprint.
    lines.m_file =
        HostsFile::read([&lines](std::int32_t row, QByteArrayView line) { lines.take(row, line); });
    return lines;
}

PinnedLines PinnedLines::fromBytes(QByteArray content, const QStringList& hosts) {
    PinnedLines lines(hosts);
    std::int32_t row = 0;
    forEachLine(content, [&](const LineSpan& span) {
        // take gets views into content, so content is moved into the row list only after every
        // line has been taken.
        lines.take(row++, QByteArrayView(content).sliced(span.start, span.length()));
    });
    lines.m_file.rows = SiteList::fromBytes(std::move(content));
    return lines;
}

void PinnedLines::take(std::int32_t row, QByteArrayView line) {
    std::optional<SiteEntryFields> fields = siteEntryFields(line);
    // Lines that do not parse as a site entry, or have no host, are not pins.
    if (!fields || fields->host.isEmpty())
        return;
    // An empty host list keeps every pin.
    if (!m_hosts.isEmpty() && !hostMatches(fields->host, m_hosts))
        return;
    m_pins.append({std::move(fields->host), fields->address});
    m_lines.append({row, fields->addressStart, fields->addressEnd});
}

QList<Pin> PinnedLines::pins(const QStringList& hosts) const {
    if (hosts.isEmpty())
        return m_pins;
    QList<Pin> found;
    for (const Pin& pin : m_pins)
        if (hostMatches(pin.host, hosts))
            found.append(pin);
    return found;
}

PinRewrite PinnedLines::withReplacements(const QList<PinVerdict>& changes) const {
    const QMultiHash<quint32, Replacement> replacements = replacementsOf(changes);
    // Starts from a copy of the rows read. With no replacements it changes no line, so write
    // reports Unchanged, or FileChanged if the file changed.
    PinRewrite rewrite{m_file.rows};
    if (replacements.isEmpty())
        return rewrite;
    for (qsizetype i = 0; i < m_pins.size(); ++i) {
        const std::optional<platform::Ipv4Address> replacement =
            replacementOf(m_pins[i], replacements);
        if (!replacement)
            continue;
        const Line& line = m_lines[i];
        try {
            // Only the address bytes of that row are replaced. A FileChanged from the row list
            // stops the rewrite and marks it, so write refuses it.
            rewrite.rows.replaceInLine(line.row, line.addressStart, line.addressEnd,
                                       ICMP::DottedAddress(*replacement).toLatin1());
        } catch (const HostsFile::FileChanged&) {
            rewrite.fileChanged = true;
            return rewrite;
        }
        ++rewrite.changedLines;
    }
    return rewrite;
}

PinRewrite PinnedLines::withoutHosts(const QStringList& hosts) const {
    PinRewrite rewrite{m_file.rows};
    // From the last, so that the rows still to go keep their numbers.
    for (qsizetype i = m_pins.size() - 1; i >= 0; --i) {
        if (!hostMatches(m_pins[i].host, hosts))
            continue;
        rewrite.rows.remove(m_lines[i].row);
        ++rewrite.changedLines;
    }
    return rewrite;
}

RewriteOutcome PinnedLines::write(const PinRewrite& rewrite) {
    // The fingerprint check comes first, so a changed file is reported even when the rewrite
    // changes nothing.
    if (rewrite.fileChanged || !HostsFile::holds(m_file.fingerprint))
        return RewriteOutcome::FileChanged;
    if (rewrite.changedLines == 0)
        return RewriteOutcome::Unchanged;
    try {
        HostsFile::save(rewrite.rows, m_file.fingerprint);
    } catch (const HostsFile::FileChanged&) {
        return RewriteOutcome::FileChanged;
    }
    return RewriteOutcome::Written;
}

} // namespace fp::sites
