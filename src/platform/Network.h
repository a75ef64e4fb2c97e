#pragma once

#include "platform/Service.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace fp::platform {

using Ipv4Address = std::array<std::uint8_t, 4>; // network order: 192.0.2.10 is C0 00 02 0A

// The result of one echo request, with the IP status numbers of the Windows ICMP library.
struct EchoResult {
    enum Status : std::uint32_t {
        Success = 0,
        DestinationNetUnreachable = 11002,
        DestinationHostUnreachable = 11003,
        DestinationProtocolUnreachable = 11004,
        DestinationPortUnreachable = 11005,
        TimedOut = 11010,
        TtlExpiredInTransit = 11013,
        BadDestination = 11018,
        GeneralFailure = 11050,
    };
    bool replied = false; // a reply (of any status) arrived in time
    std::uint32_t status = GeneralFailure;
    std::uint32_t roundTripTime = 0; // milliseconds
};

// Name look-up and ICMP echo. Both block the calling thread.
class INetwork {
public:
    virtual ~INetwork() = default;

    // The first IPv4 address of a host, or nothing when the name does not resolve.
    virtual std::optional<Ipv4Address> resolveIpv4(const QString& host) = 0;

    // Sends one echo request carrying `data` with the given time to live, and waits for its
    // reply at most `timeoutMilliseconds`.
    virtual EchoResult echo(const Ipv4Address& address, const QByteArray& data, int ttl,
                            int timeoutMilliseconds) = 0;
};

template <> INetwork& backendInstance<INetwork>();

inline INetwork& network() {
    return Service<INetwork>::get();
}

} // namespace fp::platform
