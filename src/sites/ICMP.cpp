/*
 * Looks a host up and pings its address. DoPing calls ICMPGetHostByName, which stores the dotted
 * address or the not-found text in m_lastIP, and then parses that text back into an address. A
 * not-found or empty text therefore skips the echo. The outcome is emitted as PingOK with the
 * round-trip time or as PingError with the status.
 */
#include "sites/ICMP.h"

#include <QStringList>

namespace fp::sites {

ICMP::ICMP(QObject* parent) : QObject(parent) {}

QString ICMP::DottedAddress(const platform::Ipv4Address& address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address[0])
        .arg(address[1])
        .arg(address[2])
        .arg(address[3]);
}

QString ICMP::ICMPGetHostByName(const QString& host) {
    // The length is checked before any look-up, so an overlong host leaves m_lastIP as it was.
    if (host.size() > kMaxHostLength)
        return QString();
    const auto address = platform::network().resolveIpv4(host);
    m_lastIP = address ? DottedAddress(*address) : notFoundText();
    return m_lastIP;
}

namespace {

// The address a dotted text stands for; nothing for the not-found or the empty text.
std::optional<platform::Ipv4Address> parseDotted(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    // The not-found text splits into three parts at its two periods, and the empty text into one,
    // so neither passes.
    if (parts.size() != 4)
        return std::nullopt;
    platform::Ipv4Address address{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        // A part that is no unsigned number, or one above 255, rejects the whole text.
        if (!ok || value > 255)
            return std::nullopt;
        address[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    return address;
}

} // namespace

bool ICMP::DoPing(QString host) {
    const auto address = parseDotted(ICMPGetHostByName(host));
    // A name that did not resolve is not echoed: there is no address to send to.
    const platform::EchoResult reply =
        address
            ? platform::network().echo(*address, requestData(), kTimeToLive, kTimeoutMilliseconds)
            : platform::EchoResult{false, platform::EchoResult::BadDestination, 0};
    // Both an answer and a Success status are needed.
    if (reply.replied && reply.status == platform::EchoResult::Success) {
        emit PingOK(static_cast<std::int32_t>(reply.roundTripTime));
        return true;
    }
    emit PingError(QStringLiteral("Error = ") + QString::number(reply.status));
    return false;
}

} // namespace fp::sites

#include "moc_ICMP.cpp"
