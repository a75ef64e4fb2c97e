/*
 * Tests PinRefresh, whose run() looks up each pin's host and probes addresses to give one
 * PinVerdict per pin in a RefreshPlan. The scripted cases fix the decision table. A pinned address
 * still among the DNS answers is current. Otherwise the pinned address is probed first, then each
 * answer in order, and the first answer that serves becomes the replacement. Other tests cover
 * order and de-duplication of look-ups and probes, the in-flight limits, progress reports, aborts,
 * the empty case and the reason texts. The last test runs the real resolver and probe against
 * dnsmasq and local TLS servers.
 */
#include "sites/PinRefresh.h"

#include "refresh/Dnsmasq.h"
#include "refresh/ProbeServers.h"
#include "refresh/ScriptedLookups.h"
#include "support/SandboxRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fp::sites {
namespace {

using platform::DnsAnswer;
using platform::Ipv4Address;
using platform::ProbeResult;
using Kind = PinVerdict::Kind;
using ::testing::ElementsAre;

constexpr Ipv4Address A{192, 0, 2, 1};
constexpr Ipv4Address B{192, 0, 2, 2};
constexpr Ipv4Address C{192, 0, 2, 3};
constexpr Ipv4Address D{192, 0, 2, 4};

// ServedPlain counts as serving, both for the pinned address and for an answer, as the cases below
// show.
const ProbeResult kServed = test::probeResult(ProbeResult::Outcome::ServedOverTls);
const ProbeResult kServedPlain = test::probeResult(ProbeResult::Outcome::ServedPlain);
// The detail text is what reason() shows in brackets.
const ProbeResult kRejected =
    test::probeResult(ProbeResult::Outcome::CertificateRejected, "certificate has expired");
const ProbeResult kTimedOut = test::probeResult(ProbeResult::Outcome::TimedOut);

// Gives the dotted text of an address, so probe requests can be compared as strings.
QString text(const Ipv4Address& a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

TEST(PinRefreshTest, JudgesEachPinByDnsAndProbes) {
    // Worked example from the table. With answers B, C and D, and with A rejected, B timed out and
    // C served plain, the probes go to A, B and C, and C becomes the replacement. D is never
    // asked, because C already serves. A DNS failure of any kind means no probe at all.
    struct Case {
        const char* name;
        DnsAnswer dns;                                           // for site.test
        std::vector<std::pair<Ipv4Address, ProbeResult>> probes; // others refuse
        Kind kind;
        std::optional<Ipv4Address> replacement;
        // An empty list means the probe must not be asked at all.
        std::vector<Ipv4Address> probed; // in order
    };
    // The pin is always site.test at A.
    const Case cases[] = {
        {"pinned address among the answers",
         test::dnsAddresses({B, A}),
         {},
         Kind::Current,
         std::nullopt,
         {}},
        {"moved, but the pinned address still serves",
         test::dnsAddresses({B}),
         {{A, kServed}},
         Kind::MovedButServed,
         std::nullopt,
         {A}},
        {"moved; a host without HTTPS still served",
         test::dnsAddresses({B}),
         {{A, kServedPlain}},
         Kind::MovedButServed,
         std::nullopt,
         {A}},
        {"stale; the first answer serves",
         test::dnsAddresses({B, C}),
         {{B, kServed}},
         Kind::StaleReplaced,
         B,
         {A, B}},
        {"stale; only a later answer serves",
         test::dnsAddresses({B, C, D}),
         {{A, kRejected}, {B, kTimedOut}, {C, kServedPlain}, {D, kServed}},
         Kind::StaleReplaced,
         C,
         {A, B, C}},
        {"stale; no answer serves",
         test::dnsAddresses({B, C}),
         {{A, kTimedOut}},
         Kind::StaleNoWorkingAnswer,
         std::nullopt,
         {A, B, C}},
        {"no such host",
         test::dnsFailure(DnsAnswer::Outcome::NoSuchHost),
         {},
         Kind::NoLongerResolves,
         std::nullopt,
         {}},
        {"no IPv4 address",
         test::dnsFailure(DnsAnswer::Outcome::NoAnswer),
         {},
         Kind::NoLongerResolves,
         std::nullopt,
         {}},
        {"DNS timed out",
         test::dnsFailure(DnsAnswer::Outcome::TimedOut),
         {},
         Kind::DnsFailure,
         std::nullopt,
         {}},
        {"DNS server failed",
         test::dnsFailure(DnsAnswer::Outcome::ServerFailure),
         {},
         Kind::DnsFailure,
         std::nullopt,
         {}},
    };
    // Fresh doubles for each case, so the asked lists hold only that case's requests.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedResolver resolver;
        resolver.answers.insert(QStringLiteral("site.test"), c.dns);
        test::ScriptedProbe probe;
        for (const auto& [address, result] : c.probes)
            probe.set(QStringLiteral("site.test"), address, result);
        PinRefresh refresh(resolver, probe);
        // The verdict must echo the pin and the DNS outcome unchanged.
        const RefreshPlan plan = refresh.run({{QStringLiteral("site.test"), A}});
        ASSERT_FALSE(plan.aborted);
        ASSERT_EQ(plan.verdicts.size(), 1);
        const PinVerdict& verdict = plan.verdicts[0];
        EXPECT_EQ(verdict.kind, c.kind) << verdict.reason().toStdString();
        EXPECT_EQ(verdict.replacement, c.replacement);
        EXPECT_EQ(verdict.pin.address, A);
        EXPECT_EQ(verdict.dns.outcome, c.dns.outcome);
        std::vector<Ipv4Address> probed;
        for (const platform::ProbeRequest& request : probe.asked) {
            EXPECT_EQ(request.host, QStringLiteral("site.test"));
            probed.push_back(request.address);
        }
        EXPECT_EQ(probed, c.probed);
        // pinnedProbe is filled exactly when something was probed, since every non-empty probe
        // list begins with the pinned address A.
        EXPECT_EQ(verdict.pinnedProbe.has_value(), !c.probed.empty());
        // Only a StaleReplaced verdict, the only kind with a replacement, yields a change.
        EXPECT_EQ(plan.changes().size(), c.replacement ? 1 : 0);
    }
}

TEST(PinRefreshTest, TellsWhyInPlainWords) {
    struct Case {
        Kind kind;
        std::optional<Ipv4Address> replacement;
        const char* reason;
    };
    const Case cases[] = {
        {Kind::Current, std::nullopt, "DNS still gives this address"},
        {Kind::MovedButServed, std::nullopt,
         "DNS gives other addresses, but this one still serves the site (certificate has "
         "expired)"},
        {Kind::StaleReplaced, B,
         "This address no longer serves the site (certificate has expired); DNS gives "
         "192.0.2.2, which does"},
        {Kind::StaleNoWorkingAnswer, std::nullopt,
         "This address no longer serves the site (certificate has expired), and none of the "
         "addresses DNS gives does; left as it is"},
        {Kind::NoLongerResolves, std::nullopt,
         "DNS no longer gives an address for the site (no such host); left as it is"},
        {Kind::DnsFailure, std::nullopt, "DNS could not be asked (no such host); left as it is"},
    };
    // Every verdict gets the same DNS detail and the same rejected pinned probe. The texts
    // therefore differ only by kind and replacement: the probe detail appears for the address
    // kinds, the DNS detail for the two DNS kinds, and the replacement as dotted text.
    for (const Case& c : cases) {
        PinVerdict verdict;
        verdict.kind = c.kind;
        verdict.replacement = c.replacement;
        verdict.dns = test::dnsFailure(DnsAnswer::Outcome::NoSuchHost, "no such host");
        verdict.pinnedProbe = kRejected;
        EXPECT_EQ(verdict.reason(), QString::fromLatin1(c.reason));
    }
}

TEST(PinRefreshTest, GivesOneVerdictPerPinInTheOrderGiven) {
    test::ScriptedResolver resolver;
    resolver.answers.insert(QStringLiteral("one.test"), test::dnsAddresses({A}));
    resolver.answers.insert(QStringLiteral("two.test"), test::dnsAddresses({C}));
    test::ScriptedProbe probe;
    probe.set(QStringLiteral("two.test"), C, kServed);
    PinRefresh refresh(resolver, probe);
    // Worked example. two.test at B is stale, since DNS gives only C and C serves. gone.test has
    // no scripted answer. one.test at A is current. TWO.test shares two.test's look-up. two.test
    // at D is stale like the first pin.
    const QList<Pin> pins{{QStringLiteral("two.test"), B},
                          {QStringLiteral("gone.test"), A},
                          {QStringLiteral("one.test"), A},
                          {QStringLiteral("TWO.test"), B},
                          {QStringLiteral("two.test"), D}};
    const RefreshPlan plan = refresh.run(pins);
    ASSERT_EQ(plan.verdicts.size(), 5);
    for (qsizetype i = 0; i < pins.size(); ++i) {
        EXPECT_EQ(plan.verdicts[i].pin.host, pins[i].host);
        EXPECT_EQ(plan.verdicts[i].pin.address, pins[i].address);
    }
    EXPECT_EQ(plan.verdicts[0].kind, Kind::StaleReplaced);
    EXPECT_EQ(plan.verdicts[1].kind, Kind::NoLongerResolves);
    EXPECT_EQ(plan.verdicts[2].kind, Kind::Current);
    EXPECT_EQ(plan.verdicts[3].kind, Kind::StaleReplaced);
    EXPECT_EQ(plan.verdicts[4].kind, Kind::StaleReplaced);
    // A host is looked up once, whatever its case; the same question is probed once.
    EXPECT_THAT(resolver.asked, ElementsAre(QStringLiteral("two.test"), QStringLiteral("gone.test"),
                                            QStringLiteral("one.test")));
    // Hosts are lower-cased and the list is sorted, because the case of a probed host and the
    // order of probes are not fixed.
    QStringList probed;
    for (const platform::ProbeRequest& request : probe.asked)
        probed.append(request.host.toLower() + QLatin1Char('@') + text(request.address));
    probed.sort();
    // Three questions: the pinned B and D, and C once for all three stale pins. TWO.test at B asks
    // the same question as two.test at B and is not probed again.
    EXPECT_THAT(probed, ElementsAre(QStringLiteral("two.test@192.0.2.2"),
                                    QStringLiteral("two.test@192.0.2.3"),
                                    QStringLiteral("two.test@192.0.2.4")));
    // The StaleReplaced verdicts at indexes 0, 3 and 4.
    EXPECT_EQ(plan.changes().size(), 3);
}

TEST(PinRefreshTest, AsksEachProbeQuestionOnce) {
    // More pins than probes in flight, all at dead addresses of one host whose one DNS answer
    // serves it: the answer is probed once, for the first pin, and known for the rest.
    test::ScriptedResolver resolver;
    resolver.answers.insert(QStringLiteral("site.test"), test::dnsAddresses({C}));
    test::ScriptedProbe probe;
    probe.set(QStringLiteral("site.test"), C, kServed);
    QList<Pin> pins;
    // The 10.0.0.x addresses are distinct and not scripted, so each pinned probe refuses.
    for (int i = 0; i < 2 * PinRefresh::kProbesInFlight; ++i)
        pins.append({QStringLiteral("site.test"), {10, 0, 0, static_cast<std::uint8_t>(i)}});
    const RefreshPlan plan = PinRefresh(resolver, probe).run(pins);
    QStringList asked;
    for (const platform::ProbeRequest& request : probe.asked)
        asked.append(text(request.address));
    // Each pin's own address once plus C once, that is 2 × kProbesInFlight + 1 questions.
    EXPECT_EQ(asked.size(), pins.size() + 1);
    EXPECT_EQ(asked.count(text(C)), 1);
    // Every pin gets C as its change, including pins for which C was never probed.
    EXPECT_EQ(plan.changes().size(), pins.size());
}

TEST(PinRefreshTest, KeepsToItsBoundsAndReportsEachPin) {
    test::ScriptedResolver resolver;
    test::ScriptedProbe probe;
    QList<Pin> pins;
    for (int i = 0; i < 100; ++i) {
        const QString host = QStringLiteral("site%1.test").arg(i);
        pins.append({host, A});
        resolver.answers.insert(host, test::dnsAddresses({B, C}));
        // For each host, A refuses, B refuses and C serves, so each host takes three probes, 300
        // in all.
        probe.set(host, C, kServed);
    }
    PinRefresh refresh(resolver, probe);
    std::vector<std::pair<int, int>> reports;
    const RefreshPlan plan =
        refresh.run(pins, [&](int judged, int total) { reports.emplace_back(judged, total); });
    // The limits handed to the doubles must be PinRefresh's constants, and with 100 pins waiting
    // the probe's peak must actually reach kProbesInFlight.
    EXPECT_EQ(resolver.lastMaxInFlight, PinRefresh::kLookupsInFlight);
    EXPECT_EQ(probe.lastMaxInFlight, PinRefresh::kProbesInFlight);
    EXPECT_EQ(probe.mostInFlight, PinRefresh::kProbesInFlight);
    EXPECT_EQ(probe.asked.size(), 300); // the pinned address, then each answer in turn
    // One report per pin, counting from 1 to 100 with a fixed total.
    ASSERT_EQ(reports.size(), 100u);
    for (std::size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(reports[i], std::make_pair(static_cast<int>(i) + 1, 100));
    for (const PinVerdict& verdict : plan.verdicts)
        EXPECT_EQ(verdict.replacement, C);
}

TEST(PinRefreshTest, AnAbortedRefreshHandsBackNoVerdicts) {
    struct Case {
        const char* when;
        qsizetype resolverStopsAfter;
        qsizetype probeStopsAfter;
        int probesAsked;
    };
    // A value of -1 leaves that double alone. Otherwise the double triggers the shared stop source
    // after that many requests, which is why the probe count is 0 or 3.
    const Case cases[] = {
        {"during the look-ups", 2, -1, 0},
        {"during the probes", -1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        std::stop_source stop;
        test::ScriptedResolver resolver;
        resolver.stopAfter = c.resolverStopsAfter;
        resolver.stopSource = &stop;
        test::ScriptedProbe probe;
        probe.stopAfter = c.probeStopsAfter;
        probe.stopSource = &stop;
        QList<Pin> pins;
        for (int i = 0; i < 5; ++i) {
            pins.append({QStringLiteral("site%1.test").arg(i), A});
            resolver.answers.insert(pins.last().host, test::dnsAddresses({B}));
        }
        PinRefresh refresh(resolver, probe);
        // No progress callback. The token belongs to the source the doubles stop.
        const RefreshPlan plan = refresh.run(pins, {}, stop.get_token());
        EXPECT_TRUE(plan.aborted);
        // Verdicts reached before the stop are dropped as well.
        EXPECT_TRUE(plan.verdicts.isEmpty());
        EXPECT_TRUE(plan.changes().isEmpty());
        EXPECT_EQ(probe.asked.size(), c.probesAsked);
    }
}

TEST(PinRefreshTest, NothingToJudgeIsAnEmptyPlan) {
    test::ScriptedResolver resolver;
    test::ScriptedProbe probe;
    // An empty pin list gives an empty plan that is not marked aborted.
    const RefreshPlan plan = PinRefresh(resolver, probe).run({});
    EXPECT_FALSE(plan.aborted);
    EXPECT_TRUE(plan.verdicts.isEmpty());
}

// The real resolver and probe against dnsmasq and the local TLS servers.
TEST(PinRefreshEndToEndTest, CorrectsAStalePinAndKeepsAMovedOneThatStillServes) {
    test::ProbeServers servers;
    test::Dnsmasq dns({
        QStringLiteral("host-record=site.test,127.0.0.1"),
        QStringLiteral("host-record=moved.test,127.0.0.3"), // serves another host's certificate
        QStringLiteral("address=/stale.test/127.0.0.5"),    // expired certificate
        QStringLiteral("address=/stale.test/127.0.0.1"),
    });
    // Skipped rather than failed when dnsmasq is missing or did not start.
    if (!dns.running())
        GTEST_SKIP() << dns.whyNotRunning().toStdString();
    test::SandboxRoot root;
    platform::ResolverOptions resolverOptions;
    resolverOptions.servers = dns.server();
    // 300 ms per attempt keeps the test short if the server does not answer.
    resolverOptions.attemptTimeoutMilliseconds = 300;
    const auto resolver = platform::makeResolver(resolverOptions);
    const auto probe = platform::makeProbe(servers.options());
    const QList<Pin> pins{
        {QStringLiteral("site.test"), {127, 0, 0, 1}},
        {QStringLiteral("moved.test"), {127, 0, 0, 1}},
        {QStringLiteral("stale.test"), {127, 0, 0, 2}}, // nothing listens there any more
        {QStringLiteral("gone.test"), {127, 0, 0, 1}},
    };
    const RefreshPlan plan = PinRefresh(*resolver, *probe).run(pins);
    ASSERT_EQ(plan.verdicts.size(), 4);
    EXPECT_EQ(plan.verdicts[0].kind, Kind::Current);
    EXPECT_EQ(plan.verdicts[1].kind, Kind::MovedButServed)
        << plan.verdicts[1].reason().toStdString();
    EXPECT_EQ(plan.verdicts[2].kind, Kind::StaleReplaced)
        << plan.verdicts[2].reason().toStdString();
    EXPECT_EQ(plan.verdicts[2].replacement, (Ipv4Address{127, 0, 0, 1}));
    // gone.test is not in the configuration, and dnsmasq answers for the domain "test", so the
    // name does not exist.
    EXPECT_EQ(plan.verdicts[3].kind, Kind::NoLongerResolves);
}

} // namespace
} // namespace fp::sites
