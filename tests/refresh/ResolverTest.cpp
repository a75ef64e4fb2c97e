/*
 * Tests the DNS resolver from makeResolver against a dnsmasq built once per suite with fixed
 * records, and against StubDnsServer instances that misbehave in set ways. It also covers parsing
 * of the server setting, the choice of servers from resolv.conf-style files, and isDnsHostName.
 * lookUp calls IResolver::resolve with a callback keyed by the host's position, checks that every
 * callback runs on the calling thread, and checks that each host is answered exactly once. Tests
 * that need dnsmasq are skipped when it is not running.
 */
#include "platform/Resolver.h"
#include "platform/RuntimeError.h"
#include "refresh/Dnsmasq.h"
#include "refresh/StubDnsServer.h"
#include "support/SandboxRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace fp::platform {
namespace {

using Outcome = DnsAnswer::Outcome;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Short waits: every server here is on this machine.
ResolverOptions quickOptions(const QString& server) {
    // With 150 ms per attempt and two attempts, a failing look-up ends well before the 3000 ms
    // overall limit.
    ResolverOptions options;
    options.servers = server;
    options.attemptTimeoutMilliseconds = 150;
    options.attempts = 2;
    options.overallTimeoutMilliseconds = 3000;
    return options;
}

// Looks the hosts up; the answers in the order of the hosts.
QList<DnsAnswer> lookUp(IResolver& resolver, const QStringList& hosts, int maxInFlight = 4,
                        std::stop_token stop = {}) {
    QList<DnsAnswer> answers(hosts.size());
    QList<int> calls(hosts.size(), 0);
    const std::thread::id caller = std::this_thread::get_id();
    resolver.resolve(
        hosts, maxInFlight,
        [&](qsizetype index, const DnsAnswer& answer) {
            // The answers must be given on the caller's thread even while several look-ups are in
            // flight.
            EXPECT_EQ(std::this_thread::get_id(), caller);
            answers[index] = answer;
            ++calls[index];
        },
        stop);
    for (qsizetype i = 0; i < hosts.size(); ++i)
        EXPECT_EQ(calls[i], 1) << "host " << hosts[i].toStdString() << " answered " << calls[i]
                               << " times";
    return answers;
}

class ResolverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The records give one A record, two A records for one name, a chain of two CNAMEs to an A
        // record, and a name with only an AAAA record plus a CNAME to it.
        QStringList lines{
            QStringLiteral("host-record=one.test,192.0.2.1"),
            QStringLiteral("address=/multi.test/192.0.2.10"),
            QStringLiteral("address=/multi.test/192.0.2.11"),
            QStringLiteral("host-record=end.test,192.0.2.30"),
            QStringLiteral("cname=start.test,middle.test"),
            QStringLiteral("cname=middle.test,end.test"),
            QStringLiteral("host-record=v6only.test,2001:db8::1"),
            QStringLiteral("cname=v6alias.test,v6only.test"),
        };
        // many0.test to many199.test map to 198.51.100.(i % 250); since i stays below 200, that is
        // 198.51.100.i.
        for (int i = 0; i < 200; ++i)
            lines.append(
                QStringLiteral("host-record=many%1.test,198.51.100.%2").arg(i).arg(i % 250));
        s_dns = new test::Dnsmasq(lines);
    }
    static void TearDownTestSuite() {
        delete s_dns;
        s_dns = nullptr;
    }
    void SetUp() override {
        // The test is skipped, not failed, when dnsmasq could not start, and the reason is given.
        if (!s_dns->running())
            GTEST_SKIP() << s_dns->whyNotRunning().toStdString();
    }

    static test::Dnsmasq* s_dns;
    test::SandboxRoot root;
};

test::Dnsmasq* ResolverTest::s_dns = nullptr;

TEST_F(ResolverTest, GivesEachHostItsAnswerFromDns) {
    struct Case {
        const char* host;
        Outcome outcome;
        std::vector<Ipv4Address> addresses;
    };
    // Case does not matter; a name with only an IPv6 record gives NoAnswer rather than NoSuchHost;
    // a name with a space and the empty name give NoSuchHost.
    const Case cases[] = {
        {"one.test", Outcome::Addresses, {{192, 0, 2, 1}}},
        {"ONE.Test", Outcome::Addresses, {{192, 0, 2, 1}}},
        {"start.test", Outcome::Addresses, {{192, 0, 2, 30}}}, // two CNAMEs to the A record
        {"middle.test", Outcome::Addresses, {{192, 0, 2, 30}}},
        {"missing.test", Outcome::NoSuchHost, {}},
        {"v6only.test", Outcome::NoAnswer, {}},
        {"v6alias.test", Outcome::NoAnswer, {}},
        {"not a host.test", Outcome::NoSuchHost, {}},
        {"", Outcome::NoSuchHost, {}},
    };
    QStringList hosts;
    for (const Case& c : cases)
        hosts.append(QString::fromLatin1(c.host));
    const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(s_dns->server()));
    const QList<DnsAnswer> answers = lookUp(*resolver, hosts, 2);
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE(hosts[i].toStdString());
        EXPECT_EQ(answers[i].outcome, cases[i].outcome) << answers[i].detail.toStdString();
        EXPECT_EQ(
            std::vector<Ipv4Address>(answers[i].addresses.begin(), answers[i].addresses.end()),
            cases[i].addresses);
    }
}

TEST_F(ResolverTest, GivesEveryAddressOfAHostOnce) {
    const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(s_dns->server()));
    // The server's order is not fixed, so only the set of addresses is checked, each address once.
    const QList<DnsAnswer> answers = lookUp(*resolver, {QStringLiteral("multi.test")});
    ASSERT_EQ(answers[0].outcome, Outcome::Addresses);
    EXPECT_THAT(answers[0].addresses,
                UnorderedElementsAre(Ipv4Address{192, 0, 2, 10}, Ipv4Address{192, 0, 2, 11}));
}

TEST_F(ResolverTest, AsksDnsNotTheHostsFile) {
    // The system's look-up finds localhost in /etc/hosts; DNS (this server) does not know it.
    const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(s_dns->server()));
    const QList<DnsAnswer> answers = lookUp(*resolver, {QStringLiteral("localhost")});
    EXPECT_NE(answers[0].outcome, Outcome::Addresses);
}

TEST_F(ResolverTest, AnswersManyHostsAtOnceFromOneThread) {
    QStringList hosts;
    for (int i = 0; i < 200; ++i)
        hosts.append(QStringLiteral("many%1.test").arg(i));
    const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(s_dns->server()));
    // Two hundred hosts at sixteen in flight; each must get its own address, with none mixed up.
    const QList<DnsAnswer> answers = lookUp(*resolver, hosts, 16);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(answers[i].outcome, Outcome::Addresses) << hosts[i].toStdString();
        EXPECT_THAT(answers[i].addresses,
                    ElementsAre(Ipv4Address{198, 51, 100, static_cast<std::uint8_t>(i % 250)}));
    }
    // The same object serves a second round.
    EXPECT_EQ(lookUp(*resolver, {QStringLiteral("one.test")})[0].outcome, Outcome::Addresses);
}

TEST(ResolverFailureTest, AServerThatMisbehavesGivesAClearAnswerInBoundedTime) {
    struct Case {
        test::StubDnsServer::Behaviour behaviour;
        Outcome outcome;
        const char* detail;
    };
    const Case cases[] = {
        {test::StubDnsServer::Behaviour::Silent, Outcome::TimedOut, "no reply in time"},
        // Bytes that are no reply to the query are ignored, as any stray packet.
        {test::StubDnsServer::Behaviour::Garbage, Outcome::TimedOut, "no reply in time"},
        {test::StubDnsServer::Behaviour::ServerFailure, Outcome::ServerFailure, nullptr},
        {test::StubDnsServer::Behaviour::DamagedAnswer, Outcome::ServerFailure, "unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        test::StubDnsServer server(c.behaviour);
        const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(server.server()));
        const auto started = SteadyClock::now();
        const QList<DnsAnswer> answers =
            lookUp(*resolver, {QStringLiteral("one.test"), QStringLiteral("two.test")});
        // Two attempts, the second waiting twice as long: 450 ms at most, whatever comes.
        EXPECT_LT(SteadyClock::now() - started, 1500ms);
        for (const DnsAnswer& answer : answers) {
            EXPECT_EQ(answer.outcome, c.outcome) << answer.detail.toStdString();
            if (c.detail) {
                EXPECT_TRUE(answer.detail.contains(QLatin1String(c.detail)))
                    << answer.detail.toStdString();
            }
        }
        // At least two queries must reach the stub, so each outcome comes from its reply, or its
        // silence, and not from a failure to send.
        EXPECT_GE(server.queries(), 2);
    }
}

TEST(ResolverFailureTest, TheOverallTimeEndsEveryLookUp) {
    test::StubDnsServer silent(test::StubDnsServer::Behaviour::Silent);
    ResolverOptions options = quickOptions(silent.server());
    // The 20 s attempt time never runs out; only the 200 ms overall limit can end these look-ups.
    options.attemptTimeoutMilliseconds = 20000;
    options.overallTimeoutMilliseconds = 200;
    const std::unique_ptr<IResolver> resolver = makeResolver(options);
    QStringList hosts;
    for (int i = 0; i < 6; ++i)
        hosts.append(QStringLiteral("host%1.test").arg(i));
    const auto started = SteadyClock::now();
    // With two in flight, two queries are sent; all six hosts, sent or not, end TimedOut with the
    // overall detail.
    const QList<DnsAnswer> answers = lookUp(*resolver, hosts, 2); // four never sent
    EXPECT_LT(SteadyClock::now() - started, 1500ms);
    for (const DnsAnswer& answer : answers) {
        EXPECT_EQ(answer.outcome, Outcome::TimedOut);
        EXPECT_EQ(answer.detail, QStringLiteral("the look-ups ran out of time"));
    }
    // Exactly two queries: the attempt never timed out, so neither query was retried.
    EXPECT_EQ(silent.queries(), 2);
}

TEST(ResolverFailureTest, KeepsToItsBoundInFlightAndStopsAtOnce) {
    test::StubDnsServer silent(test::StubDnsServer::Behaviour::Silent);
    ResolverOptions options = quickOptions(silent.server());
    // Only the stop can end these in time; were it missed, the test would still end.
    options.attemptTimeoutMilliseconds = 3000;
    // With one attempt per host, the query count equals the number of look-ups started.
    options.attempts = 1;
    const std::unique_ptr<IResolver> resolver = makeResolver(options);
    QStringList hosts;
    for (int i = 0; i < 10; ++i)
        hosts.append(QStringLiteral("host%1.test").arg(i));
    std::stop_source stop;
    auto running = std::async(std::launch::async,
                              [&] { return lookUp(*resolver, hosts, 3, stop.get_token()); });
    const auto limit = SteadyClock::now() + 5s;
    while (silent.queries() < 3 && SteadyClock::now() < limit)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms); // time for a fourth query, were the bound not kept
    EXPECT_EQ(silent.queries(), 3);
    const auto stopped = SteadyClock::now();
    stop.request_stop();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready) << "the look-ups did not stop";
    EXPECT_LT(SteadyClock::now() - stopped, 500ms);
    for (const DnsAnswer& answer : running.get())
        EXPECT_EQ(answer.outcome, Outcome::Cancelled);
}

TEST(ResolverFailureTest, AFailureOfTheCallerIsHandedBackAfterTheLookUps) {
    test::StubDnsServer failing(test::StubDnsServer::Behaviour::ServerFailure);
    const std::unique_ptr<IResolver> resolver = makeResolver(quickOptions(failing.server()));
    int calls = 0;
    // The callback throws at the first answer; resolve must still pass that RuntimeError out, and
    // calls stays 1, so no later answer reached the callback.
    EXPECT_THROW(resolver->resolve({QStringLiteral("a.test"), QStringLiteral("b.test")}, 2,
                                   [&](qsizetype, const DnsAnswer&) {
                                       ++calls;
                                       throw RuntimeError(57, QStringLiteral("caller failed"));
                                   },
                                   {}),
                 RuntimeError);
    EXPECT_EQ(calls, 1);
    // The resolver is still whole.
    int answered = 0;
    // After the thrown failure the same resolver completes a new look-up.
    resolver->resolve({QStringLiteral("c.test")}, 1,
                      [&](qsizetype, const DnsAnswer&) { ++answered; }, {});
    EXPECT_EQ(answered, 1);
}

TEST(ResolverSetupTest, AServerSettingThatCannotBeReadIsAFailure) {
    ResolverOptions options;
    options.servers = QStringLiteral("not an address");
    EXPECT_THROW(makeResolver(options), RuntimeError);
    // A server given without a port gets port 53.
    options.servers = QStringLiteral("127.0.0.1:5353,192.0.2.9");
    EXPECT_EQ(makeResolver(options)->servers(), QStringLiteral("127.0.0.1:5353,192.0.2.9:53"));
}

TEST(ResolverSetupTest, LooksPastTheLocalStubThatAnswersFromTheHostsFile) {
    struct Case {
        const char* system;
        bool upstreamListed;
        const char* asked;
    };
    const Case cases[] = {
        {"nameserver 127.0.0.53\noptions edns0 trust-ad\n", true, "192.0.2.53:53"},
        {"nameserver 127.0.0.53\n", false, "127.0.0.53:53"},
        {"nameserver 192.0.2.7\n", true, "192.0.2.7:53"},
        {"nameserver 127.0.0.53\nnameserver 192.0.2.8\n", true, "127.0.0.53:53,192.0.2.8:53"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        test::SandboxRoot root;
        ResolverOptions options;
        options.systemConfiguration = root.path() + QStringLiteral("/resolv.conf");
        options.stubUpstreamConfiguration = root.path() + QStringLiteral("/upstream.conf");
        test::SandboxRoot::write(options.systemConfiguration, c.system);
        if (c.upstreamListed)
            test::SandboxRoot::write(options.stubUpstreamConfiguration, "nameserver 192.0.2.53\n");
        EXPECT_EQ(makeResolver(options)->servers(), QString::fromLatin1(c.asked));
    }
}

TEST(HostNameTest, OnlyPlainDnsNamesPass) {
    for (const char* good : {"a", "example.com", "www.EXAMPLE.com", "x-1.y_2.test", "9gag.com"})
        EXPECT_TRUE(isDnsHostName(QString::fromLatin1(good))) << good;
    // A 64-character label is one over the label limit; the long name is 4 × 63 + 3 = 255
    // characters.
    const QString longLabel = QString(64, QLatin1Char('a')) + QStringLiteral(".com");
    const QString longName =
        (QString(62, QLatin1Char('a')) + QLatin1Char('.')).repeated(4) + QStringLiteral("com");
    // Underscores and leading digits pass above, while a backslash, an accented letter, a port and
    // a user part all fail.
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral("a..b"), QStringLiteral(".a"),
          QStringLiteral("a b"), QStringLiteral("a/b"), QStringLiteral("a:443"),
          QStringLiteral("u@a"), QStringLiteral("a\\.b"), QStringLiteral("caf\u00e9.fr"), longLabel,
          longName})
        EXPECT_FALSE(isDnsHostName(bad)) << bad.toStdString();
    // A label of exactly 63 characters passes, so the label limit is 63.
    EXPECT_TRUE(isDnsHostName(QString(63, QLatin1Char('a')) + QStringLiteral(".com")));
}

} // namespace
} // namespace fp::platform
