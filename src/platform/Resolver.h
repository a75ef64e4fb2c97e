#pragma once

#include "platform/Network.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stop_token>

namespace fp::platform {

// What DNS said about one host's IPv4 addresses.
struct DnsAnswer {
    enum class Outcome {
        Addresses,     // the final A records, after any CNAME chain
        NoSuchHost,    // the name does not exist (NXDOMAIN), or is not a host name at all
        NoAnswer,      // the name exists but has no IPv4 address
        TimedOut,      // no reply in time, or the look-ups' overall time ran out
        ServerFailure, // the server failed, refused, or sent a reply that cannot be read
        Cancelled,     // the look-ups were stopped first
    };
    Outcome outcome = Outcome::TimedOut;
    QList<Ipv4Address> addresses; // in the order of the reply, each once
    QString detail;               // the reason in a few words, for a report
};

// How the look-ups are made.
struct ResolverOptions {
    // The name servers as "address[:port]" separated by commas; empty: the system's own.
    QString servers;
    // Where the system names its servers. When that is only systemd-resolved's local stub
    // (127.0.0.53), which answers from the hosts file too, its upstream servers are asked
    // instead, as listed in the second file.
    QString systemConfiguration = QStringLiteral("/etc/resolv.conf");
    QString stubUpstreamConfiguration = QStringLiteral("/run/systemd/resolve/resolv.conf");
    // How long the first attempt of a query waits for its reply; each retry waits twice as long
    // as the one before.
    int attemptTimeoutMilliseconds = 2000;
    int attempts = 2;
    // All look-ups of one resolve() end within this time; those still open then time out.
    int overallTimeoutMilliseconds = 30000;
};

// Asks DNS itself, never the hosts file, for the IPv4 addresses of many hosts at once, from
// the calling thread. An object is used by one thread at a time.
class IResolver {
public:
    using AnswerHandler = std::function<void(qsizetype index, const DnsAnswer& answer)>;

    virtual ~IResolver() = default;

    // Looks up every host, with at most `maxInFlight` queries open at once, and calls `done`
    // on this thread as each host's answer is known, with the host's index in `hosts`. Returns
    // once every host has its answer: those still open when the overall time runs out time
    // out, and those still open when `stop` is requested are cancelled.
    virtual void resolve(const QStringList& hosts, int maxInFlight, const AnswerHandler& done,
                         std::stop_token stop) = 0;

    // The servers asked, as "address:port" separated by commas, for a report.
    virtual QString servers() const = 0;
};

// A resolver of the portable backend (c-ares). Throws fp::RuntimeError when the resolver
// cannot be set up, for instance when `options.servers` cannot be read.
std::unique_ptr<IResolver> makeResolver(const ResolverOptions& options);

// True for a name that may go into a DNS query or a URL as it is: labels of letters, digits,
// '-' and '_', 1 to 63 characters each, joined by single dots, 253 characters at most.
bool isDnsHostName(const QString& host);

} // namespace fp::platform
