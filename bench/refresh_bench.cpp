// The refresh of a thousand pins (and half and twice as many) against dnsmasq and a TLS server on
// this machine, end to end with the real resolver and probe: a quarter each current, moved but
// still served, stale (replaced by the second DNS answer after two dead addresses), and gone from
// DNS. Reports the largest number of probes open at once, and, for the refresh on its worker
// thread, the longest the calling thread's event loop went without running. The look-ups
// alone are measured too: most of the time goes to the TLS handshakes, both ends of which run
// in this process.
#include "platform/Probe.h"
#include "platform/Resolver.h"
#include "refresh/Dnsmasq.h"
#include "refresh/TlsTestServers.h"
#include "sites/BackgroundRefresh.h"
#include "sites/PinRefresh.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using fp::platform::Ipv4Address;
using fp::sites::Pin;

constexpr int kSites = 2000; // the most pins refreshed; the thousand of the goal among them
constexpr Ipv4Address kServing{127, 0, 0, 1};
constexpr Ipv4Address kDead{127, 0, 0, 2};

QString site(int i) {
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

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Counts the probes open at once around the real probe.
class CountingProbe final : public fp::platform::IProbe {
public:
    explicit CountingProbe(std::unique_ptr<IProbe> probe) : m_probe(std::move(probe)) {}
    void run(int maxInFlight, const Source& next, const ResultHandler& done,
             std::stop_token stop) override {
        m_probe->run(
            maxInFlight,
            [&] {
                auto request = next();
                if (request)
                    most = std::max(most, ++open);
                return request;
            },
            [&](const fp::platform::ProbeRequest& request, const fp::platform::ProbeResult& r) {
                --open;
                done(request, r);
            },
            stop);
    }
    int open = 0;
    int most = 0;

private:
    std::unique_ptr<IProbe> m_probe;
};

bool expected(const fp::sites::RefreshPlan& plan, qsizetype pins) {
    using Kind = fp::sites::PinVerdict::Kind;
    static const Kind kinds[] = {Kind::Current, Kind::MovedButServed, Kind::StaleReplaced,
                                 Kind::NoLongerResolves};
    if (plan.verdicts.size() != pins)
        return false;
    for (qsizetype i = 0; i < pins; ++i)
        if (plan.verdicts[i].kind != kinds[i % 4])
            return false;
    return true;
}

// The refresh of the first N pins, N doubling up to the most.
void BM_RefreshPins(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.dns.running()) {
        state.SkipWithError(f.dns.whyNotRunning().toUtf8().constData());
        return;
    }
    const QList<Pin> pins = f.pins.first(state.range(0));
    int most = 0;
    for (auto _ : state) {
        const auto resolver = fp::platform::makeResolver(f.resolverOptions());
        CountingProbe probe(fp::platform::makeProbe(f.probeOptions()));
        const fp::sites::RefreshPlan plan = fp::sites::PinRefresh(*resolver, probe).run(pins);
        if (!expected(plan, pins.size())) {
            state.SkipWithError("the refresh judged a pin wrongly");
            return;
        }
        most = std::max(most, probe.most);
    }
    state.counters["probes_in_flight_max"] = most;
    state.counters["probes_in_flight_bound"] = fp::sites::PinRefresh::kProbesInFlight;
}
BENCHMARK(BM_RefreshPins)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The look-ups alone, at the refresh's bound.
void BM_LookUpThousandHosts(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.dns.running()) {
        state.SkipWithError(f.dns.whyNotRunning().toUtf8().constData());
        return;
    }
    QStringList hosts;
    for (const Pin& pin : f.pins.first(1000))
        hosts.append(pin.host);
    for (auto _ : state) {
        int answered = 0;
        const auto resolver = fp::platform::makeResolver(f.resolverOptions());
        resolver->resolve(hosts, fp::sites::PinRefresh::kLookupsInFlight,
                          [&](qsizetype, const fp::platform::DnsAnswer&) { ++answered; }, {});
        benchmark::DoNotOptimize(answered);
    }
}
BENCHMARK(BM_LookUpThousandHosts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same refresh on its worker thread while the calling thread runs its event loop with a
// timer every 5 ms: the longest gap between two ticks is what the window would feel.
void BM_RefreshInTheBackground(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.dns.running()) {
        state.SkipWithError(f.dns.whyNotRunning().toUtf8().constData());
        return;
    }
    qint64 longestGap = 0;
    for (auto _ : state) {
        fp::sites::BackgroundRefresh refresh(fp::platform::makeResolver(f.resolverOptions()),
                                             fp::platform::makeProbe(f.probeOptions()));
        QEventLoop loop;
        QTimer ticker;
        QElapsedTimer sinceTick;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        const QList<Pin> pins = f.pins.first(1000);
        bool right = false;
        QObject::connect(&refresh, &fp::sites::BackgroundRefresh::finished,
                         [&](const fp::sites::RefreshPlan& plan) {
                             right = expected(plan, pins.size());
                             loop.quit();
                         });
        sinceTick.start();
        ticker.start();
        refresh.start(pins);
        loop.exec();
        if (!right) {
            state.SkipWithError("the refresh judged a pin wrongly");
            return;
        }
    }
    state.counters["event_loop_gap_max_ms"] = static_cast<double>(longestGap);
}
BENCHMARK(BM_RefreshInTheBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
