#pragma once

#include "platform/Network.h"
#include "platform/Probe.h"
#include "platform/Resolver.h"
#include "platform/RuntimeError.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace fp::sites {

// A line the program wrote: the host and the address it pins the host to.
struct Pin {
    QString host;
    platform::Ipv4Address address{};
};

// What a refresh found for one pin, judged by facts: what DNS gives for the host and, when
// that is not the pinned address, whether an address still serves the host.
struct PinVerdict {
    enum class Kind {
        Current,              // DNS gives the pinned address
        MovedButServed,       // DNS gives others, but the pinned address still serves: kept
        StaleReplaced,        // the pinned address no longer serves; `replacement` does
        StaleNoWorkingAnswer, // the pinned address no longer serves, and no DNS answer does
        NoLongerResolves,     // DNS has no IPv4 address for the host: left alone
        DnsFailure,           // DNS could not answer: left alone
    };
    Pin pin;
    Kind kind = Kind::DnsFailure;
    // For StaleReplaced: the first DNS answer that serves the host.
    std::optional<platform::Ipv4Address> replacement;
    platform::DnsAnswer dns;
    // The probe of the pinned address, when one was made.
    std::optional<platform::ProbeResult> pinnedProbe;

    bool changesTheLine() const { return replacement.has_value(); }
    // Why, in a few plain words, for the user.
    QString reason() const;
};

// The outcome of one refresh: a verdict for every pin, in the order given. Nothing is
// written here; the caller shows the changes and writes them.
struct RefreshPlan {
    QList<PinVerdict> verdicts; // empty when aborted or failed
    bool aborted = false;
    std::optional<RuntimeError> failure;

    // The verdicts that replace an address.
    QList<PinVerdict> changes() const;
};

// Judges every pin: looks its host up in DNS; a pinned address among the answers is current;
// otherwise the pinned address is probed, and when it no longer serves the host, the answers
// are probed in DNS order and the first that serves replaces it. Runs on the calling thread
// (a worker: see BackgroundRefresh) and blocks it until the plan is ready.
class PinRefresh {
public:
    // DNS queries open at once: well under the 150 forwarded queries that dnsmasq (the local
    // resolver of many routers) allows by default; a look-up is mostly waiting, some 30 ms
    // over the Internet, so 32 at once finish a thousand hosts in about a second.
    static constexpr int kLookupsInFlight = 32;
    // Probes open at once, each a connection and a TLS handshake: about what a browser opens
    // for one busy page, so that a home router's connection table or a firewall that watches
    // for bursts of new connections sees nothing unusual; only pins that DNS no longer gives
    // are probed, usually a small part of the list.
    static constexpr int kProbesInFlight = 16;

    // Told after each pin is judged: how many are, of how many.
    using Progress = std::function<void(int judged, int total)>;

    PinRefresh(platform::IResolver& resolver, platform::IProbe& probe);

    // The plan for the pins; aborted (and without verdicts) when `stop` is requested first.
    RefreshPlan run(const QList<Pin>& pins, const Progress& progress = {},
                    std::stop_token stop = {});

private:
    platform::IResolver& m_resolver;
    platform::IProbe& m_probe;
};

} // namespace fp::sites
