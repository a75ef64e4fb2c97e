/*
 * Tests the ICMP lookup and echo against a ScriptedNetwork created before each ICMP object. The
 * tests fill its address table and echo result, then check what ICMP reports: its return value,
 * LastIP and its PingOK or PingError signals. They also check what the network recorded, both
 * lookups and echoes. The one test that uses the real resolver and echo is skipped unless the
 * process may open an ICMP socket.
 */
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"
#include "support/ScriptedNetwork.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fp::sites {
namespace {

// The text LastIP holds after a failed lookup; lookUp must never return it as an address.
const QString kNotFound =
    QStringLiteral("Unable to locate host. Either bad URL or you are offline.");

// One ICMP object serves a whole run (the preset's 26 hosts): what it found for one name must
// never be taken for the next.
TEST(LookUpTest, DecodesTheLookUpAroundTheNotFoundText) {
    // One character past the 64 limit. It is also put in the address table below, so only the
    // length check can explain why no lookup is made.
    const QString overlong = QString(65, QLatin1Char('a'));
    struct Case {
        const char* what;
        QString name;
        platform::EchoResult echo;
        std::optional<QString> address;
        bool answered;
        QStringList lookedUp;
    };
    // An answered echo and a silent one; each case pairs a name with one of them.
    const platform::EchoResult answered{true, platform::EchoResult::Success, 5};
    const platform::EchoResult silent{false, platform::EchoResult::TimedOut, 0};
    const Case cases[] = {
        {"resolves and answers",
         QStringLiteral("found.example"),
         answered,
         QStringLiteral("192.0.2.10"),
         true,
         {QStringLiteral("found.example")}},
        {"resolves, echo unanswered",
         QStringLiteral("found.example"),
         silent,
         QStringLiteral("192.0.2.10"),
         false,
         {QStringLiteral("found.example")}},
        {"does not resolve",
         QStringLiteral("missing.example"),
         answered,
         std::nullopt,
         false,
         {QStringLiteral("missing.example")}},
        {"empty name", QString(), answered, std::nullopt, false, {}},
        {"longer than 64 characters", overlong, answered, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        test::ScriptedNetwork network;
        network.addresses.insert(QStringLiteral("found.example"), {192, 0, 2, 10});
        network.addresses.insert(QStringLiteral("earlier.example"), {198, 51, 100, 1});
        network.addresses.insert(overlong, {203, 0, 113, 9});
        ICMP icmp;
        // The object found another name first, as in a run over several names.
        icmp.DoPing(QStringLiteral("earlier.example"));
        // Clears the lookups made by the earlier ping, so only those of lookUp are compared. The
        // echo result is set after that ping, so the earlier ping never sees the case's result.
        network.lookups.clear();
        network.echoResult = c.echo;

        const LookUp found = lookUp(icmp, c.name);

        EXPECT_EQ(found.address, c.address) << c.what;
        EXPECT_EQ(found.answered, c.answered) << c.what;
        EXPECT_EQ(network.lookups, c.lookedUp) << c.what;
    }
}

TEST(ICMPTest, ResolvedHostIsEchoedWithTheFixedRequest) {
    test::ScriptedNetwork network;
    network.addresses.insert(QStringLiteral("example.com"), {192, 0, 2, 10});
    ICMP icmp;
    EXPECT_EQ(icmp.LastIP(), QString());
    QSignalSpy ok(&icmp, &ICMP::PingOK);
    EXPECT_TRUE(icmp.DoPing(QStringLiteral("example.com")));
    EXPECT_EQ(icmp.LastIP(), QStringLiteral("192.0.2.10"));
    ASSERT_EQ(network.echoes.size(), 1);
    const auto& echo = network.echoes.first();
    EXPECT_EQ(echo.address, (platform::Ipv4Address{192, 0, 2, 10}));
    // The request is fixed whatever the host: this payload, a TTL of 255 and a timeout of 10000.
    EXPECT_EQ(echo.data, QByteArray("ICMP ECHO DATA"));
    EXPECT_EQ(echo.ttl, 255);
    EXPECT_EQ(echo.timeout, 10000);
    ASSERT_EQ(ok.size(), 1);
    EXPECT_EQ(ok.first().first().toInt(), 12);
}

TEST(ICMPTest, UnansweredEchoIsFalseButKeepsTheAddress) {
    struct Case {
        platform::EchoResult result;
        QString message;
    };
    // The second case got a reply (first field true), yet its status still makes DoPing false. In
    // both cases the error text carries the status code.
    const Case cases[] = {
        {{false, platform::EchoResult::TimedOut, 0}, QStringLiteral("Error = 11010")},
        {{true, platform::EchoResult::DestinationHostUnreachable, 3},
         QStringLiteral("Error = 11003")},
    };
    for (const Case& c : cases) {
        test::ScriptedNetwork network;
        network.addresses.insert(QStringLiteral("quiet.example"), {198, 51, 100, 7});
        network.echoResult = c.result;
        ICMP icmp;
        QSignalSpy error(&icmp, &ICMP::PingError);
        EXPECT_FALSE(icmp.DoPing(QStringLiteral("quiet.example")));
        // The lookup succeeded, so LastIP keeps the address even though the echo failed.
        EXPECT_EQ(icmp.LastIP(), QStringLiteral("198.51.100.7"));
        ASSERT_EQ(error.size(), 1);
        EXPECT_EQ(error.first().first().toString(), c.message);
    }
}

// The address table is empty, so the lookup fails; LastIP then holds the not-found text rather
// than staying empty.
TEST(ICMPTest, UnknownHostGivesTheNotFoundTextAndNoEcho) {
    test::ScriptedNetwork network;
    ICMP icmp;
    EXPECT_FALSE(icmp.DoPing(QStringLiteral("no-such-host.invalid")));
    EXPECT_EQ(icmp.LastIP(), kNotFound);
    EXPECT_TRUE(network.echoes.isEmpty());
}

TEST(ICMPTest, HostsLongerThanSixtyFourCharactersAreNotLookedUp) {
    test::ScriptedNetwork network;
    // 60 letters plus ".com" make exactly 64 characters, the longest name that is still looked up.
    const QString exactly64 = QString(60, QLatin1Char('a')) + QStringLiteral(".com");
    network.addresses.insert(exactly64, {10, 0, 0, 1});
    ICMP icmp;
    EXPECT_EQ(icmp.ICMPGetHostByName(exactly64), QStringLiteral("10.0.0.1"));
    // The 65-character name gives an empty string without a lookup and leaves LastIP at the
    // previous success.
    EXPECT_EQ(icmp.ICMPGetHostByName(exactly64 + QLatin1Char('x')), QString());
    EXPECT_EQ(icmp.LastIP(), QStringLiteral("10.0.0.1"));

    // On a fresh object, the overlong name leaves LastIP empty rather than setting the not-found
    // text. The single recorded lookup is that of the 64-character name.
    ICMP fresh;
    EXPECT_FALSE(fresh.DoPing(exactly64 + QLatin1Char('x')));
    EXPECT_EQ(fresh.LastIP(), QString());
    EXPECT_EQ(network.lookups.size(), 1);
    EXPECT_EQ(network.echoes.size(), 0);
}

TEST(ICMPTest, DottedAddressIsInMemoryOrder) {
    // The bytes are printed first to last: 0xC0, 0x00, 0x02, 0x0A give 192.0.2.10.
    EXPECT_EQ(ICMP::DottedAddress({0xC0, 0x00, 0x02, 0x0A}), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(ICMP::DottedAddress({255, 255, 255, 0}), QStringLiteral("255.255.255.0"));
}

// True when this process may open an ICMP socket of either kind: a datagram one (allowed by
// net.ipv4.ping_group_range) or a raw one (root, or CAP_NET_RAW).
bool canOpenAnIcmpSocket() {
    for (const int kind : {SOCK_DGRAM, SOCK_RAW}) {
        // The socket is closed at once; only whether it could be opened matters.
        const int fd = ::socket(AF_INET, kind | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// The real resolver and echo, on this machine only.
TEST(ICMPTest, LocalhostResolvesAndAnswersForReal) {
    // Skipped rather than failed, since the permission depends on the machine, not the code.
    if (!canOpenAnIcmpSocket())
        GTEST_SKIP() << "this user may open neither a datagram nor a raw ICMP socket "
                        "(see net.ipv4.ping_group_range)";
    ICMP icmp;
    const bool answered = icmp.DoPing(QStringLiteral("localhost"));
    EXPECT_EQ(icmp.LastIP(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(answered);
    const auto numeric = platform::network().resolveIpv4(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(numeric.has_value());
    EXPECT_EQ(ICMP::DottedAddress(*numeric), QStringLiteral("127.0.0.1"));
    // An empty name resolves to nothing, rather than to some default address.
    EXPECT_FALSE(platform::network().resolveIpv4(QString()).has_value());
}

} // namespace
} // namespace fp::sites
