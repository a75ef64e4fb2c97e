/*
 * Tests the probe from makeProbe against the loopback servers of ProbeServers, built once for the
 * whole suite. It checks the outcome for each host and address, that bad host names are refused
 * before any connection, that only the given authority file is trusted, that proxy variables are
 * ignored, that the in-flight bound and the stop are kept, and that new requests can be fed from
 * inside result callbacks. probeAll drives IProbe::run with two callbacks: a source that hands out
 * the requests in order and records each index under a host-and-address key, and a sink that
 * matches each result back to its index by that key.
 */
#include "platform/Probe.h"
#include "platform/RuntimeError.h"
#include "refresh/ProbeServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <thread>

namespace fp::platform {
namespace {

using Outcome = ProbeResult::Outcome;
using namespace std::chrono_literals;

Ipv4Address loopback(std::uint8_t last) {
    return {127, 0, 0, last};
}

QString keyOf(const ProbeRequest& request) {
    const Ipv4Address& a = request.address;
    return request.host + QStringLiteral("@%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

// Runs the probes, at most `maxInFlight` at once; the results in the order of the requests
// (Cancelled for those never answered).
std::vector<ProbeResult> probeAll(IProbe& probe, const std::vector<ProbeRequest>& requests,
                                  int maxInFlight = 4, std::stop_token stop = {}) {
    // Every slot starts Cancelled, so a request that is never answered keeps that outcome without
    // any further step.
    std::vector<ProbeResult> results(requests.size(), ProbeResult{Outcome::Cancelled, {}});
    QHash<QString, std::deque<std::size_t>> running; // the same request may run twice at once
    std::size_t next = 0;
    std::size_t answered = 0;
    probe.run(
        maxInFlight,
        [&]() -> std::optional<ProbeRequest> {
            if (next == requests.size())
                return std::nullopt;
            // The index is recorded before the request is returned, so it is already waiting when
            // the answer arrives.
            running[keyOf(requests[next])].push_back(next);
            return requests[next++];
        },
        [&](const ProbeRequest& request, const ProbeResult& result) {
            std::deque<std::size_t>& indexes = running[keyOf(request)];
            // ASSERT in a lambda returns only from the lambda, so an unexpected answer fails the
            // test without ending run.
            ASSERT_FALSE(indexes.empty()) << "an answer to a probe never asked";
            results[indexes.front()] = result;
            indexes.pop_front();
            ++answered;
        },
        stop);
    // A stopped run may drop requests, so the full count is demanded only when no stop was asked
    // for.
    if (!stop.stop_requested()) {
        EXPECT_EQ(answered, requests.size());
    }
    return results;
}

class ProbeTest : public ::testing::Test {
protected:
    // Every test shares these servers; they are built once because construction binds every
    // listener and issues every certificate.
    static void SetUpTestSuite() { s_servers = new test::ProbeServers; }
    static void TearDownTestSuite() {
        delete s_servers;
        s_servers = nullptr;
    }
    static test::ProbeServers* s_servers;
};

test::ProbeServers* ProbeTest::s_servers = nullptr;

TEST_F(ProbeTest, TellsWhetherEachAddressServesTheHost) {
    struct Case {
        const char* host;
        std::uint8_t address;
        Outcome expected;
        const char* detail; // a part of the reason, or nullptr
    };
    // Several probes of one host at different addresses run at once: each reaches its own.
    const Case cases[] = {
        {"site.test", 1, Outcome::ServedOverTls, nullptr},
        {"www.site.test", 1, Outcome::ServedOverTls, nullptr},
        {"SITE.test", 1, Outcome::ServedOverTls, nullptr},
        {"not-named.test", 1, Outcome::CertificateRejected, "not-named.test"},
        {"site.test", 3, Outcome::CertificateRejected, "site.test"},
        {"site.test", 5, Outcome::CertificateRejected, "expired"},
        {"site.test", 6, Outcome::CertificateRejected, nullptr},
        {"site.test", 2, Outcome::Refused, "HTTPS refused; "},
        {"site.test", 4, Outcome::ServedPlain, nullptr},
        {"site.test", 7, Outcome::TimedOut, nullptr},
        {"site.test", 8, Outcome::TlsFailed, nullptr},
        {"site.test", 1, Outcome::ServedOverTls, nullptr},
    };
    std::vector<ProbeRequest> requests;
    for (const Case& c : cases)
        requests.push_back({QString::fromLatin1(c.host), loopback(c.address)});
    const std::unique_ptr<IProbe> probe = makeProbe(s_servers->options());
    const auto results = probeAll(*probe, requests, 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.host) + " at 127.0.0." + std::to_string(c.address));
        EXPECT_EQ(results[i].outcome, c.expected) << results[i].detail.toStdString();
        // A case with a nullptr detail checks only the outcome; the "HTTPS refused; " case needs
        // that text somewhere in the reason.
        if (c.detail) {
            EXPECT_TRUE(results[i].detail.contains(QLatin1String(c.detail)))
                << results[i].detail.toStdString();
        }
    }
}

TEST_F(ProbeTest, ANameThatIsNoHostNeverReachesAUrl) {
    const std::unique_ptr<IProbe> probe = makeProbe(s_servers->options());
    // The count is taken first; the same count at the end shows that none of these names led to a
    // handshake with the valid server.
    const int handshakes = s_servers->valid.handshakes();
    for (const char* host : {"site.test/evil", "user@site.test", "site.test:443", "", "a..test",
                             "site.test\r\nHost: x"}) {
        SCOPED_TRACE(host);
        std::optional<ProbeRequest> request = ProbeRequest{QString::fromLatin1(host), loopback(1)};
        std::vector<ProbeResult> results;
        probe->run(
            2, [&] { return std::exchange(request, std::nullopt); },
            [&](const ProbeRequest&, const ProbeResult& result) { results.push_back(result); }, {});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, Outcome::Failed);
        EXPECT_EQ(results[0].detail, QStringLiteral("not a host name"));
    }
    EXPECT_EQ(s_servers->valid.handshakes(), handshakes);
}

TEST_F(ProbeTest, TrustsOnlyTheAuthoritiesItIsGiven) {
    ProbeOptions options = s_servers->options();
    options.caFile.clear(); // the system's authorities, which never signed the test's server
    const std::unique_ptr<IProbe> probe = makeProbe(options);
    const auto results = probeAll(*probe, {{QStringLiteral("site.test"), loopback(1)}});
    EXPECT_EQ(results[0].outcome, Outcome::CertificateRejected);

    // A path to a file that does not exist makes makeProbe itself throw, before any run.
    options.caFile = s_servers->folder.filePath(QStringLiteral("missing.pem"));
    EXPECT_THROW(makeProbe(options), RuntimeError);
}

TEST_F(ProbeTest, GoesToTheAddressItselfNeverThroughAProxy) {
    const QByteArray blackHole("http://127.0.0.2:9");
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"})
        qputenv(variable, blackHole);
    const std::unique_ptr<IProbe> probe = makeProbe(s_servers->options());
    const auto results = probeAll(*probe, {{QStringLiteral("site.test"), loopback(1)},
                                           {QStringLiteral("site.test"), loopback(4)}});
    // The variables are cleared before the checks, so the tests that run after this one see none
    // of them.
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"})
        qunsetenv(variable);
    EXPECT_EQ(results[0].outcome, Outcome::ServedOverTls) << results[0].detail.toStdString();
    EXPECT_EQ(results[1].outcome, Outcome::ServedPlain) << results[1].detail.toStdString();
}

TEST_F(ProbeTest, KeepsToItsBoundInFlightAndStopsAtOnce) {
    // Port 0 takes a free port; the number of accepted connections on this listener shows how many
    // probes are in flight.
    test::TcpListener silent(QStringLiteral("127.0.0.1"), 0, test::TcpListener::Kind::Silent);
    ProbeOptions options = s_servers->options();
    options.httpsPort = silent.port();
    // Only the stop can end these probes in time; were it missed, the test would still end.
    options.timeoutMilliseconds = 3000;
    const std::unique_ptr<IProbe> probe = makeProbe(options);
    // Seven identical requests with a bound of three: three connect and four should wait.
    std::vector<ProbeRequest> requests(7, ProbeRequest{QStringLiteral("site.test"), loopback(1)});
    std::stop_source stop;
    // The probes run on another thread so that this thread can count the connections and then ask
    // for the stop.
    auto running = std::async(std::launch::async,
                              [&] { return probeAll(*probe, requests, 3, stop.get_token()); });
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (silent.accepted() < 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    // Time for a fourth connection, were the bound not kept.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(silent.accepted(), 3);
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready) << "the probes did not stop";
    // The stop must end the probes within 500 ms, well below their 3000 ms time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 500ms);
    for (const ProbeResult& result : running.get())
        EXPECT_EQ(result.outcome, Outcome::Cancelled); // dropped: never answered
}

TEST_F(ProbeTest, EndsWhenTheSourceIsDryAndTakesFurtherProbesFromResults) {
    // Each result asks for one more probe, as the refresh does when it tries the next answer.
    const std::unique_ptr<IProbe> probe = makeProbe(s_servers->options());
    // The three addresses are refused, have the wrong certificate and are served. Each result
    // queues order[outcomes.size()], so 2 leads to 3, then to 1; after the third result the size
    // equals 3, nothing is queued, and run ends.
    std::vector<std::uint8_t> order{2, 3, 1};
    std::optional<ProbeRequest> pending = ProbeRequest{QStringLiteral("site.test"), loopback(2)};
    std::vector<Outcome> outcomes;
    probe->run(
        4, [&] { return std::exchange(pending, std::nullopt); },
        [&](const ProbeRequest&, const ProbeResult& result) {
            outcomes.push_back(result.outcome);
            if (outcomes.size() < order.size())
                pending =
                    ProbeRequest{QStringLiteral("site.test"), loopback(order[outcomes.size()])};
        },
        {});
    // The outcomes arrive in this order only if each probe is taken after the result before it.
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::Refused, Outcome::CertificateRejected,
                                              Outcome::ServedOverTls}));
}

} // namespace
} // namespace fp::platform
