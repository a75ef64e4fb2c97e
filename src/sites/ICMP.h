#pragma once

#include "platform/Network.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace fp::sites {

// Resolves a host to its first IPv4 address and sends it one echo request. One object per
// adding operation; LastIP keeps the look-up's result.
class ICMP final : public QObject {
    Q_OBJECT
public:
    static QString notFoundText() {
        return QStringLiteral("Unable to locate host. Either bad URL or you are offline.");
    }
    static constexpr int kMaxHostLength = 64;
    static constexpr int kTimeToLive = 255;
    static constexpr int kTimeoutMilliseconds = 10000;
    static QByteArray requestData() { return QByteArrayLiteral("ICMP ECHO DATA"); }

    explicit ICMP(QObject* parent = nullptr);

    // Looks the host up, then echoes its address. True when the echo was answered with success.
    bool DoPing(QString host);
    // Sets LastIP to the dotted address or the not-found text and returns it; a host longer
    // than 64 characters is not looked up and gives the empty text, LastIP unchanged.
    QString ICMPGetHostByName(const QString& host);
    QString LastIP() const { return m_lastIP; }

    static QString DottedAddress(const platform::Ipv4Address& address);

signals:
    void PingOK(std::int32_t roundTripTime);
    void PingError(const QString& message);

private:
    QString m_lastIP;
};

} // namespace fp::sites
