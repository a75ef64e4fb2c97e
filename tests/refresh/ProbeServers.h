#pragma once

#include "platform/Probe.h"
#include "refresh/TlsTestServers.h"

#include <QTemporaryDir>

#include <memory>

namespace fp::test {

// The servers a probe meets, all on one HTTPS port of different loopback addresses:
//   127.0.0.1  a valid certificate for site.test, www.site.test, moved.test, stale.test
//   127.0.0.2  nothing listens
//   127.0.0.3  a certificate for other.test only
//   127.0.0.4  no HTTPS; the HTTP port accepts connections
//   127.0.0.5  an expired certificate for site.test
//   127.0.0.6  a certificate for site.test from an authority the probe does not trust
//   127.0.0.7  accepts connections and never answers
//   127.0.0.8  accepts connections and closes them at once, without TLS
struct ProbeServers {
    ProbeServers()
        : authority(folder.path(), QStringLiteral("trusted")),
          stranger(folder.path(), QStringLiteral("stranger")),
          valid(QStringLiteral("127.0.0.1"), 0,
                authority.issue(QStringLiteral("valid"),
                                {QStringLiteral("site.test"), QStringLiteral("www.site.test"),
                                 QStringLiteral("moved.test"), QStringLiteral("stale.test")})),
          wrongHost(QStringLiteral("127.0.0.3"), valid.port(),
                    authority.issue(QStringLiteral("other"), {QStringLiteral("other.test")})),
          expired(
              QStringLiteral("127.0.0.5"), valid.port(),
              authority.issue(QStringLiteral("expired"), {QStringLiteral("site.test")}, -30, -1)),
          untrusted(QStringLiteral("127.0.0.6"), valid.port(),
                    stranger.issue(QStringLiteral("untrusted"), {QStringLiteral("site.test")})),
          plainHttp(QStringLiteral("127.0.0.4"), 0, TcpListener::Kind::CloseAtOnce),
          silent(QStringLiteral("127.0.0.7"), valid.port(), TcpListener::Kind::Silent),
          noTls(QStringLiteral("127.0.0.8"), valid.port(), TcpListener::Kind::CloseAtOnce) {}

    // Short time-outs: only the silent server waits for one.
    platform::ProbeOptions options() const {
        platform::ProbeOptions options;
        options.httpsPort = valid.port();
        options.httpPort = plainHttp.port();
        options.caFile = authority.caFile();
        options.timeoutMilliseconds = 300;
        return options;
    }

    QTemporaryDir folder;
    TestAuthority authority;
    TestAuthority stranger;
    TlsServer valid;
    TlsServer wrongHost;
    TlsServer expired;
    TlsServer untrusted;
    TcpListener plainHttp;
    TcpListener silent;
    TcpListener noTls;
};

} // namespace fp::test
