#pragma once

#include "platform/Probe.h"
#include "platform/Resolver.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <deque>
#include <utility>

namespace fp::test {

inline platform::DnsAnswer dnsAddresses(QList<platform::Ipv4Address> addresses) {
    platform::DnsAnswer answer;
    answer.outcome = platform::DnsAnswer::Outcome::Addresses;
    answer.addresses = std::move(addresses);
    return answer;
}

// Builds a failed answer with the given outcome; the resolver uses it for unknown hosts and for
// cancelled ones.
inline platform::DnsAnswer dnsFailure(platform::DnsAnswer::Outcome outcome,
                                      const char* detail = "scripted") {
    platform::DnsAnswer answer;
    answer.outcome = outcome;
    answer.detail = QString::fromLatin1(detail);
    return answer;
}

inline platform::ProbeResult probeResult(platform::ProbeResult::Outcome outcome,
                                         const char* detail = "scripted") {
    platform::ProbeResult result;
    result.outcome = outcome;
    result.detail = QString::fromLatin1(detail);
    return result;
}

// Answers look-ups from a table (a host it does not know does not exist) and records them.
class ScriptedResolver final : public platform::IResolver {
public:
    // Calls `done` once per host, in index order and on the caller's thread, before returning.
    void resolve(const QStringList& hosts, int maxInFlight, const AnswerHandler& done,
                 std::stop_token stop) override {
        asked.append(hosts);
        lastMaxInFlight = maxInFlight;
        for (qsizetype index = 0; index < hosts.size(); ++index) {
            // Once the token is stopped or `index` reaches `stopAfter`, every remaining host is
            // answered Cancelled and the source is asked to stop. With stopAfter 2 and three
            // hosts, hosts 0 and 1 get table answers and host 2 is cancelled.
            if (stop.stop_requested() || (stopAfter >= 0 && index >= stopAfter)) {
                if (stopSource)
                    stopSource->request_stop();
                done(index, dnsFailure(platform::DnsAnswer::Outcome::Cancelled));
                continue;
            }
            // Looked up by the lower-cased host, so "Foo.Test" finds an entry stored under
            // "foo.test".
            done(index, answers.value(hosts[index].toLower(),
                                      dnsFailure(platform::DnsAnswer::Outcome::NoSuchHost)));
        }
    }
    QString servers() const override { return QStringLiteral("scripted"); }

    QHash<QString, platform::DnsAnswer> answers; // by host in lower case
    QStringList asked;
    int lastMaxInFlight = 0;
    // Requests a stop of this source once this many hosts are answered (-1: never).
    qsizetype stopAfter = -1;
    std::stop_source* stopSource = nullptr;
};

// Answers probes from a table (an address it does not know refuses), `maxInFlight` at a time
// and in the order they were started, and records them.
class ScriptedProbe final : public platform::IProbe {
public:
    void run(int maxInFlight, const Source& next, const ResultHandler& done,
             std::stop_token stop) override {
        lastMaxInFlight = maxInFlight;
        std::deque<platform::ProbeRequest> running;
        for (;;) {
            // Pulls requests until `maxInFlight` are pending or `next` runs dry; with maxInFlight
            // 0 nothing is pulled and the method returns at once.
            while (static_cast<int>(running.size()) < maxInFlight) {
                std::optional<platform::ProbeRequest> request = next();
                if (!request)
                    break;
                asked.append(*request);
                running.push_back(*request);
                mostInFlight = std::max(mostInFlight, static_cast<int>(running.size()));
                // Returns right after the request that brings `asked` to `stopAfter`, without
                // answering any pending request.
                if (stopAfter >= 0 && asked.size() >= stopAfter && stopSource) {
                    stopSource->request_stop();
                    return;
                }
            }
            // The token is read only here, after each refill, so one more batch may be pulled
            // after a stop.
            if (running.empty() || stop.stop_requested())
                return;
            // First in, first out: with maxInFlight 2 and requests A, B, C it starts A and B,
            // answers A, starts C, then answers B and C.
            const platform::ProbeRequest request = running.front();
            running.pop_front();
            done(request, resultFor(request));
        }
    }

    platform::ProbeResult resultFor(const platform::ProbeRequest& request) const {
        return results.value(key(request.host, request.address),
                             probeResult(platform::ProbeResult::Outcome::Refused));
    }
    void set(const QString& host, platform::Ipv4Address address, platform::ProbeResult result) {
        results.insert(key(host, address), result);
    }
    static QString key(const QString& host, platform::Ipv4Address a) {
        return host.toLower() +
               QStringLiteral("@%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
    }

    QHash<QString, platform::ProbeResult> results;
    QList<platform::ProbeRequest> asked;
    int lastMaxInFlight = 0;
    // Peak of pending requests over all runs; `run` does not reset it.
    int mostInFlight = 0;
    // Requests a stop of this source once this many probes were started (-1: never).
    qsizetype stopAfter = -1;
    std::stop_source* stopSource = nullptr;
};

} // namespace fp::test
