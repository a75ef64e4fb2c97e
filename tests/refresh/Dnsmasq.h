#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fp::test {

// A real DNS server for one test: dnsmasq on 127.0.0.1 at a free port, answering from its
// own configuration only (no upstream servers, no hosts file) and authoritative for the
// domain "test", so that any other name under it does not exist. `lines` are further
// configuration lines such as "host-record=one.test,192.0.2.1" or "cname=a.test,b.test".
class Dnsmasq {
public:
    explicit Dnsmasq(const QStringList& lines);
    ~Dnsmasq();
    Dnsmasq(const Dnsmasq&) = delete;
    Dnsmasq& operator=(const Dnsmasq&) = delete;

    // False, with the reason, when dnsmasq is not installed or did not start.
    bool running() const { return m_why.isEmpty(); }
    QString whyNotRunning() const { return m_why; }
    // "127.0.0.1:port", as the resolver's server setting takes it.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    bool start(const QString& program, const QStringList& lines);

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};

// A port of 127.0.0.1 that is free for both UDP and TCP at the time of asking.
int freeUdpAndTcpPort();

} // namespace fp::test
