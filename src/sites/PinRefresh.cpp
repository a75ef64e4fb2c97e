/*
 * Judges pins by DNS answers and by probes, all through one Judging object per run. The resolver's
 * answers reach takeAnswer, which settles pins whose pinned address DNS still gives or whose host
 * fails, and queues the others. The probe loop then pulls questions from nextProbe and hands
 * results to takeProbe, which moves each chain from the pinned address through the DNS answers.
 * Pins sharing a host, in any case, and an address form one chain, and each probe question is
 * asked once however many chains need it. run resolves every host before any probe, since only
 * takeAnswer fills the ready queue.
 */
#include "sites/PinRefresh.h"

#include "platform/ErrorNumbers.h"
#include "sites/ICMP.h"

#include <QHash>

#include <deque>
#include <utility>
#include <vector>

namespace fp::sites {

namespace {

using platform::DnsAnswer;
using platform::Ipv4Address;
using platform::ProbeRequest;
using platform::ProbeResult;
using Kind = PinVerdict::Kind;

// A probe's question, with the host in lower case: DNS names do not depend on case.
using ProbeKey = std::pair<QString, quint32>;

ProbeKey keyOf(const ProbeRequest& request) {
    const Ipv4Address& a = request.address;
    return {request.host.toLower(),
            quint32(a[0]) << 24 | quint32(a[1]) << 16 | quint32(a[2]) << 8 | quint32(a[3])};
}

// The pins that share a host and a pinned address, judged together: the pinned address is
// probed first, then each DNS answer in turn until one serves the host.
struct Chain {
    qsizetype host = 0; // its index among the hosts looked up
    Ipv4Address pinned{};
    QList<qsizetype> pins;
    qsizetype candidate = -1; // the DNS answer being probed; -1 while the pinned address is
    std::optional<ProbeResult> pinnedProbe;
};

// The state of one refresh between the look-ups, the probes and the verdicts.
class Judging {
public:
    Judging(const QList<Pin>& pins, const PinRefresh::Progress& progress)
        : m_pins(pins), m_progress(progress), m_verdicts(static_cast<std::size_t>(pins.size())) {
        // chainOf maps each (host, address) key to its chain's index; a pin whose key is already
        // known joins that chain rather than making a new one.
        QHash<ProbeKey, int> chainOf;
        for (qsizetype index = 0; index < pins.size(); ++index) {
            const Pin& pin = pins.at(index);
            const ProbeKey key = keyOf({pin.host, pin.address});
            auto found = chainOf.constFind(key);
            if (found == chainOf.constEnd()) {
                found = chainOf.insert(key, static_cast<int>(m_chains.size()));
                m_chains.push_back({hostIndex(pin.host), pin.address, {}, -1, std::nullopt});
                m_chainsOfHost[m_chains.back().host].append(*found);
            }
            m_chains[static_cast<std::size_t>(*found)].pins.append(index);
        }
        // One answer slot per distinct host, filled by takeAnswer; the list is sized only once
        // every host is known.
        m_answers.resize(m_hosts.size());
    }

    const QStringList& hosts() const { return m_hosts; }

    void takeAnswer(qsizetype host, const DnsAnswer& answer) {
        // The answer is stored before settling, since settle copies it into each verdict and
        // requestFor later reads its addresses.
        m_answers[host] = answer;
        for (const int c : std::as_const(m_chainsOfHost[host])) {
            switch (answer.outcome) {
            case DnsAnswer::Outcome::Addresses:
                // A pinned address among the answers makes the chain Current with no probe;
                // otherwise the chain waits in m_ready to be probed.
                if (answer.addresses.contains(chain(c).pinned))
                    settle(c, Kind::Current);
                else
                    m_ready.push_back(c);
                break;
            case DnsAnswer::Outcome::NoSuchHost:
            case DnsAnswer::Outcome::NoAnswer:
                settle(c, Kind::NoLongerResolves);
                break;
            // Any outcome other than the three named counts as a failure to ask DNS.
            default:
                settle(c, Kind::DnsFailure);
                break;
            }
        }
    }

    // The next probe to make; a question already answered is not asked again, and one being
    // asked for another pin is waited for.
    std::optional<ProbeRequest> nextProbe() {
        while (!m_ready.empty()) {
            const int c = m_ready.front();
            m_ready.pop_front();
            const ProbeRequest request = requestFor(chain(c));
            const ProbeKey key = keyOf(request);
            // A question already answered moves the chain on at once from the cached result, and
            // the loop goes on to the next ready chain.
            if (const auto known = m_known.constFind(key); known != m_known.constEnd()) {
                advance(c, *known);
                continue;
            }
            if (const auto waiting = m_waiting.find(key); waiting != m_waiting.end()) {
                waiting->append(c);
                continue;
            }
            // The first chain to ask a question owns it in m_waiting; later chains with the same
            // key join its list and are advanced when takeProbe arrives.
            m_waiting.insert(key, {c});
            return request;
        }
        // Nothing is ready: either every chain is settled, or the rest wait on probes already
        // handed out.
        return std::nullopt;
    }

    void takeProbe(const ProbeRequest& request, const ProbeResult& result) {
        const ProbeKey key = keyOf(request);
        // The result is cached first, so any chain that reaches the same question later is
        // answered from m_known.
        m_known.insert(key, result);
        for (const int c : m_waiting.take(key))
            advance(c, result);
    }

    QList<PinVerdict> verdicts() const {
        QList<PinVerdict> all;
        all.reserve(m_pins.size());
        for (const std::optional<PinVerdict>& verdict : m_verdicts) {
            // Every pin must have been settled by now; a pin with no verdict raises an error
            // instead of yielding a partial plan.
            if (!verdict)
                throw RuntimeError(err::InvalidProcedureCall,
                                   QStringLiteral("A pin was left without a verdict"));
            all.append(*verdict);
        }
        return all;
    }

private:
    qsizetype hostIndex(const QString& host) {
        // Hosts are grouped ignoring case. m_hosts keeps the first spelling seen, which is the
        // name sent to DNS and used in the probes.
        const QString key = host.toLower();
        auto found = m_hostIndex.constFind(key);
        if (found == m_hostIndex.constEnd()) {
            found = m_hostIndex.insert(key, m_hosts.size());
            m_hosts.append(host);
            m_chainsOfHost.append(QList<int>());
        }
        return *found;
    }

    Chain& chain(int c) { return m_chains[static_cast<std::size_t>(c)]; }

    ProbeRequest requestFor(const Chain& chain) const {
        // Candidate -1 is the pinned address; otherwise the candidate indexes the host's DNS
        // addresses. Those never hold the pinned address, because that case was settled Current.
        const Ipv4Address address =
            chain.candidate < 0 ? chain.pinned : m_answers[chain.host].addresses[chain.candidate];
        return {m_hosts[chain.host], address};
    }

    void advance(int c, const ProbeResult& result) {
        Chain& judged = chain(c);
        const DnsAnswer& answer = m_answers[judged.host];
        // Example: the pinned address fails and the answers are [A, B]. A fails, so candidate
        // becomes 1; if B serves, the chain is StaleReplaced by B. Had B failed, candidate 2
        // reaches the size and the chain is StaleNoWorkingAnswer.
        if (judged.candidate < 0) {
            // The pinned probe is kept for every verdict of the chain, whatever comes after, so
            // that reason() can cite it.
            judged.pinnedProbe = result;
            if (result.served())
                return settle(c, Kind::MovedButServed);
        } else if (result.served()) {
            return settle(c, Kind::StaleReplaced, answer.addresses[judged.candidate]);
        }
        if (++judged.candidate >= answer.addresses.size())
            return settle(c, Kind::StaleNoWorkingAnswer);
        // A pin under way goes first, so that pins are judged one after another.
        m_ready.push_front(c);
    }

    void settle(int c, Kind kind, std::optional<Ipv4Address> replacement = std::nullopt) {
        const Chain& judged = chain(c);
        // Each pin of the chain gets the same kind, replacement, DNS answer and pinned probe.
        for (const qsizetype index : judged.pins) {
            PinVerdict verdict;
            verdict.pin = m_pins.at(index);
            verdict.kind = kind;
            verdict.replacement = replacement;
            verdict.dns = m_answers[judged.host];
            verdict.pinnedProbe = judged.pinnedProbe;
            m_verdicts[static_cast<std::size_t>(index)] = std::move(verdict);
        }
        // Progress counts pins, not chains, so settling a chain of three moves the count by three.
        m_judged += static_cast<int>(judged.pins.size());
        if (m_progress)
            m_progress(m_judged, static_cast<int>(m_pins.size()));
    }

    const QList<Pin>& m_pins;
    const PinRefresh::Progress& m_progress;
    QStringList m_hosts;
    QHash<QString, qsizetype> m_hostIndex;
    QList<QList<int>> m_chainsOfHost;
    QList<DnsAnswer> m_answers;
    std::vector<Chain> m_chains;
    std::deque<int> m_ready;
    QHash<ProbeKey, ProbeResult> m_known;
    QHash<ProbeKey, QList<int>> m_waiting;
    std::vector<std::optional<PinVerdict>> m_verdicts;
    int m_judged = 0;
};

QString probeReason(const std::optional<ProbeResult>& probe) {
    // Gives " (detail)" when a probe was made and carries a detail, else an empty string.
    return probe && !probe->detail.isEmpty()
               ? QStringLiteral(" (") + probe->detail + QLatin1Char(')')
               : QString();
}

} // namespace

QString PinVerdict::reason() const {
    switch (kind) {
    case Kind::Current:
        return QStringLiteral("DNS still gives this address");
    case Kind::MovedButServed:
        return QStringLiteral("DNS gives other addresses, but this one still serves the site") +
               probeReason(pinnedProbe);
    // replacement is present here, because advance gives one every time it settles a chain as
    // StaleReplaced.
    case Kind::StaleReplaced:
        return QStringLiteral("This address no longer serves the site") + probeReason(pinnedProbe) +
               QStringLiteral("; DNS gives ") + ICMP::DottedAddress(*replacement) +
               QStringLiteral(", which does");
    case Kind::StaleNoWorkingAnswer:
        return QStringLiteral("This address no longer serves the site") + probeReason(pinnedProbe) +
               QStringLiteral(", and none of the addresses DNS gives does; left as it is");
    case Kind::NoLongerResolves:
        return QStringLiteral("DNS no longer gives an address for the site (") + dns.detail +
               QStringLiteral("); left as it is");
    case Kind::DnsFailure:
        return QStringLiteral("DNS could not be asked (") + dns.detail +
               QStringLiteral("); left as it is");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

QList<PinVerdict> RefreshPlan::changes() const {
    QList<PinVerdict> changed;
    // Only StaleReplaced verdicts carry a replacement, so these are the addresses to rewrite.
    for (const PinVerdict& verdict : verdicts)
        if (verdict.changesTheLine())
            changed.append(verdict);
    return changed;
}

PinRefresh::PinRefresh(platform::IResolver& resolver, platform::IProbe& probe)
    : m_resolver(resolver), m_probe(probe) {}

RefreshPlan PinRefresh::run(const QList<Pin>& pins, const Progress& progress,
                            std::stop_token stop) {
    // judging refers to pins and progress, which outlive it for the whole call.
    Judging judging(pins, progress);
    m_resolver.resolve(
        judging.hosts(), kLookupsInFlight,
        [&judging](qsizetype host, const DnsAnswer& answer) { judging.takeAnswer(host, answer); },
        stop);
    // A stop during the look-ups skips the probes altogether.
    if (!stop.stop_requested())
        m_probe.run(
            kProbesInFlight, [&judging] { return judging.nextProbe(); },
            [&judging](const ProbeRequest& request, const ProbeResult& result) {
                judging.takeProbe(request, result);
            },
            stop);
    RefreshPlan plan;
    // A stop requested at any point drops the verdicts, even when every pin was already judged.
    if (stop.stop_requested())
        plan.aborted = true;
    else
        plan.verdicts = judging.verdicts();
    return plan;
}

} // namespace fp::sites
