#include "sites/PinnedLines.h"

#include "platform/Files.h"
#include "sites/HostsFile.h"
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

bool isPinnedLine(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
        line.chop(1);
    return line.endsWith(QByteArrayView(kMarker));
}

std::optional<platform::Ipv4Address> parseDottedAddress(QStringView text) {
    platform::Ipv4Address address{};
    qsizetype at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != u'.')
                return std::nullopt;
            ++at;
        }
        int value = 0;
        int digits = 0;
        const qsizetype first = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < 4) {
            value = value * 10 + (text[at].unicode() - u'0');
            ++at;
            ++digits;
        }
        // A leading zero is refused, as the system's resolver refuses it ("010" is no octet).
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[first] == u'0'))
            return std::nullopt;
        address[static_cast<size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size())
        return std::nullopt;
    return address;
}

bool hostMatches(const QString& pinned, const QStringList& hosts) {
    const QString bare = withoutWww(pinned);
    for (const QString& host : hosts)
        if (withoutWww(host).compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

PinnedLines::PinnedLines(QByteArray content) : m_content(std::move(content)) {
    index();
}

PinnedLines PinnedLines::ofHostsFile() {
    return PinnedLines(platform::files::readAll(HostsFile::path()));
}

void PinnedLines::index() {
    const QByteArrayView content(m_content);
    forEachLine(content, [&](const LineSpan& span) {
        const QByteArrayView line = content.sliced(span.start, span.end - span.start);
        if (!isPinnedLine(line))
            return;
        const std::optional<SiteColumns> columns = Parse_String(decodeLine(line));
        if (!columns)
            return;
        const std::optional<platform::Ipv4Address> address = parseDottedAddress(columns->address);
        if (!address || columns->host.isEmpty())
            return;
        // The address field is the dotted address after any leading blanks.
        qsizetype addressStart = 0;
        while (addressStart < line.size() && line[addressStart] == ' ')
            ++addressStart;
        const QByteArray written = columns->address.toLatin1();
        if (line.sliced(addressStart).first(std::min(line.size() - addressStart, written.size())) !=
            written)
            return;
        const qsizetype next = span.lineEnd == LineEnd::None   ? span.end
                               : span.lineEnd == LineEnd::CrLf ? span.end + 2
                                                               : span.end + 1;
        m_lines.append({{columns->host, *address},
                        span.start,
                        next,
                        span.start + addressStart,
                        span.start + addressStart + written.size()});
    });
}

QList<Pin> PinnedLines::pins(const QStringList& hosts) const {
    QList<Pin> found;
    for (const Line& line : m_lines)
        if (hosts.isEmpty() || hostMatches(line.pin.host, hosts))
            found.append(line.pin);
    return found;
}

QByteArray PinnedLines::withReplacements(const QList<PinVerdict>& changes) const {
    const QHash<QString, platform::Ipv4Address> replacements = replacementsOf(changes);
    QByteArray out;
    out.reserve(m_content.size() + 64);
    qsizetype copied = 0;
    for (const Line& line : m_lines) {
        const auto replacement = replacements.constFind(keyOf(line.pin));
        if (replacement == replacements.cend())
            continue;
        out.append(QByteArrayView(m_content).sliced(copied, line.addressStart - copied));
        out.append(ICMP::DottedAddress(*replacement).toLatin1());
        copied = line.addressEnd;
    }
    out.append(QByteArrayView(m_content).sliced(copied));
    return out;
}

QByteArray PinnedLines::withoutHosts(const QStringList& hosts) const {
    QByteArray out;
    out.reserve(m_content.size());
    qsizetype copied = 0;
    for (const Line& line : m_lines) {
        if (!hostMatches(line.pin.host, hosts))
            continue;
        out.append(QByteArrayView(m_content).sliced(copied, line.start - copied));
        copied = line.next;
    }
    out.append(QByteArrayView(m_content).sliced(copied));
    return out;
}

RewriteOutcome rewriteHostsFile(const QByteArray& read, const QByteArray& rewritten) {
    if (platform::files::readAll(HostsFile::path()) != read)
        return RewriteOutcome::FileChanged;
    if (rewritten == read)
        return RewriteOutcome::Unchanged;
    HostsFile::save(SiteList::fromBytes(rewritten));
    return RewriteOutcome::Written;
}

} // namespace fp::sites
