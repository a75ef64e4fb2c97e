#pragma once

// The servers and pins of the refresh benchmarks: dnsmasq and a TLS server on this machine, and
// pins of which a quarter each are current, moved but still served, stale (replaced by the
// second DNS answer after a dead one), and gone from DNS.
#include "platform/Probe.h"
#include "platform/Resolver.h"
#include "refresh/Dnsmasq.h"
#include "refresh/TlsTestServers.h"
#include "sites/PinRefresh.h"

#include <QTemporaryDir>

namespace fp::bench {

using fp::platform::Ipv4Address;
using fp::sites::Pin;

constexpr int kSites = 2000; // the most pins refreshed; the thousand of the goal among them
constexpr Ipv4Address kServing{127, 0, 0, 1};
constexpr Ipv4Address kDead{127, 0, 0, 2};

inline QString site(int i) {
    return QStringLiteral("site%1.bench.test").arg(i);
}

// The servers and the pins, made once.
struct Fixture {
    Fixture()
        : authority(folder.path(), QStringLiteral("bench")),
          tls(QStringLiteral("127.0.0.1"), 0,
              authority.issue(QStringLiteral("wildcard"), {QStringLiteral("*.bench.test")}), 4),
          dns(configuration()) {
        for (int i = 0; i < kSites; ++i)
            pins.append({site(i), i % 4 == 2 ? kDead : kServing});
    }

    static QStringList configuration() {
        QStringList lines;
        for (int i = 0; i < kSites; ++i) {
            switch (i % 4) {
            case 0:
                lines.append(QStringLiteral("host-record=%1,127.0.0.1").arg(site(i)));
                break;
            case 1:
                lines.append(QStringLiteral("host-record=%1,127.0.0.3").arg(site(i)));
                break;
            case 2:
                lines.append(QStringLiteral("address=/%1/127.0.0.4").arg(site(i)));
                lines.append(QStringLiteral("address=/%1/127.0.0.1").arg(site(i)));
                break;
            }
        }
        return lines;
    }

    fp::platform::ResolverOptions resolverOptions() const {
        fp::platform::ResolverOptions options;
        options.servers = dns.server();
        return options;
    }
    fp::platform::ProbeOptions probeOptions() const {
        fp::platform::ProbeOptions options;
        options.httpsPort = tls.port();
        options.httpPort = fp::test::freeUdpAndTcpPort(); // nothing listens there
        options.caFile = authority.caFile();
        return options;
    }

    QTemporaryDir folder;
    fp::test::TestAuthority authority;
    fp::test::TlsServer tls;
    fp::test::Dnsmasq dns;
    QList<Pin> pins;
};

} // namespace fp::bench
