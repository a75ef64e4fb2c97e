#pragma once

#include "platform/Network.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace fp::platform {

// One question for the probe: does this address serve this host?
struct ProbeRequest {
    QString host;
    Ipv4Address address{};
};

// The answer. A host is served when the address completes a TLS handshake on the HTTPS port
// with a certificate that is valid for the host name; an address that refuses connections on
// the HTTPS port is taken for a host without HTTPS and asked for a TCP connection on the HTTP
// port instead.
struct ProbeResult {
    enum class Outcome {
        ServedOverTls,       // a verified TLS handshake for the host
        ServedPlain,         // HTTPS refused, the HTTP port accepts connections
        CertificateRejected, // TLS answered with a certificate that is not valid for the host
        TlsFailed,           // the HTTPS port accepted the connection but no handshake followed
        Refused,             // neither port accepts connections
        Unreachable,         // no route to the address
        TimedOut,            // no answer within the probe's time
        Failed,              // anything else, such as a name that is not a host name
        Cancelled,           // stopped before it ended
    };
    Outcome outcome = Outcome::Failed;
    QString detail; // the reason in a few words, for a report

    bool served() const {
        return outcome == Outcome::ServedOverTls || outcome == Outcome::ServedPlain;
    }
};

// How the probes are made.
struct ProbeOptions {
    int httpsPort = 443;
    int httpPort = 80;
    // Certificates of the authorities to trust, instead of the system's; empty: the system's.
    QString caFile;
    // How long one connection (and its handshake) may take.
    int timeoutMilliseconds = 5000;
};

// Probes many addresses at once from the calling thread. An object is used by one thread at a
// time.
class IProbe {
public:
    // The next probe to start, or nothing when there is none for now.
    using Source = std::function<std::optional<ProbeRequest>()>;
    using ResultHandler = std::function<void(const ProbeRequest& request, const ProbeResult&)>;

    virtual ~IProbe() = default;

    // Starts the probes that `next` gives, at most `maxInFlight` at once, and calls `done` on
    // this thread as each ends; `next` is asked again whenever a probe may start, so `done`
    // may lead to further probes. Returns once `next` gives nothing and no probe is running,
    // or at once when `stop` is requested (the running probes are dropped, without `done`).
    virtual void run(int maxInFlight, const Source& next, const ResultHandler& done,
                     std::stop_token stop) = 0;
};

// A probe of the portable backend (libcurl).
std::unique_ptr<IProbe> makeProbe(const ProbeOptions& options);

} // namespace fp::platform
