/*
 * Tests PinnedLines. It reads the hosts file, picks out the program's own lines as pins, and
 * writes back a rewrite built by withReplacements() or withoutHosts(). Each test runs in a
 * sandboxed root whose hosts file SetUp empties. Lookups scripts the DNS and probe answers:
 * PinRefresh judges current.test current, moved.test moved but served, stale.test stale with a
 * replacement, and vanished.test no longer resolving. The tests fix the exact bytes written, which
 * lines count as pins, the refusal to overwrite a file changed since it was read, and saving
 * through the elevation helper.
 */
#include "sites/PinnedLines.h"

#include "refresh/ScriptedLookups.h"
#include "sites/HostsFile.h"
#include "support/FakeElevation.h"
#include "support/SandboxRoot.h"

#include "platform/Service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fp::sites {
namespace {

using platform::Ipv4Address;
using platform::ProbeResult;
using ::testing::ElementsAre;

constexpr Ipv4Address kPinned{192, 0, 2, 1};
constexpr Ipv4Address kOther{192, 0, 2, 2};
constexpr Ipv4Address kThird{192, 0, 2, 3};

const ProbeResult kServed = test::probeResult(ProbeResult::Outcome::ServedOverTls);

// What DNS and the probe say about each host of the fixture below.
struct Lookups {
    test::ScriptedResolver resolver;
    test::ScriptedProbe probe;

    Lookups() {
        resolver.answers.insert(QStringLiteral("current.test"), test::dnsAddresses({kPinned}));
        resolver.answers.insert(QStringLiteral("moved.test"), test::dnsAddresses({kOther}));
        probe.set(QStringLiteral("moved.test"), kPinned, kServed);
        resolver.answers.insert(QStringLiteral("stale.test"), test::dnsAddresses({kOther, kThird}));
        probe.set(QStringLiteral("stale.test"), kThird, kServed);
        // vanished.test is unknown: it no longer resolves.
    }

    // A new PinRefresh on each call, over the same doubles.
    RefreshPlan judge(const QList<Pin>& pins) { return PinRefresh(resolver, probe).run(pins); }
};

// One line in the program's own form: address, tab, host, tab, and a comment ending in the marker,
// then the given line end. The default is CR LF; an empty end gives a last line without one.
QByteArray entry(const char* address, const char* host, const char* end = "\r\n") {
    return QByteArray(address) + '\t' + host + "\t#Un-named - Ombrel Fleetpath" + end;
}

class PinRewriteTest : public ::testing::Test {
protected:
    // Every test starts from an empty hosts file in the sandbox.
    void SetUp() override { SandboxRoot::write(HostsFile::path(), {}); }
    using SandboxRoot = test::SandboxRoot;
    SandboxRoot sandbox;
    Lookups lookups;
};

// Each case: the file before, and exactly the bytes after a refresh of every pin.
TEST_F(PinRewriteTest, OnlyTheAddressOfAStalePinChanges) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // Includes a stale.test line whose comment lacks the marker, so the line must not change.
    const QByteArray foreign = "# a comment\n127.0.0.1 localhost\n192.0.2.1\tstale.test\t#mine\n";
    const Case cases[] = {
        {"current", entry("192.0.2.1", "current.test"), entry("192.0.2.1", "current.test")},
        {"moved but served", entry("192.0.2.1", "moved.test"), entry("192.0.2.1", "moved.test")},
        {"stale", entry("192.0.2.1", "stale.test"), entry("192.0.2.3", "stale.test")},
        {"vanished", entry("192.0.2.1", "vanished.test"), entry("192.0.2.1", "vanished.test")},
        {"foreign lines, one naming a stale host without the marker", foreign, foreign},
        {"stale among the others, LF and CR LF mixed, no last line end",
         foreign + entry("192.0.2.1", "current.test", "\n") + entry("192.0.2.1", "stale.test") +
             entry("192.0.2.1", "vanished.test", ""),
         foreign + entry("192.0.2.1", "current.test", "\n") + entry("192.0.2.3", "stale.test") +
             entry("192.0.2.1", "vanished.test", "")},
        {"a shorter address, blanks before it, a host in other case, a lone CR",
         QByteArray("  192.0.2.100\tStale.Test\t#x - Ombrel Fleetpath  \r") +
             entry("192.0.2.1", "moved.test"),
         QByteArray("  192.0.2.3\tStale.Test\t#x - Ombrel Fleetpath  \r") +
             entry("192.0.2.1", "moved.test")},
        {"no-break spaces for separators, a comment beyond ASCII",
         "192.0.2.1\xC2\xA0stale.test\xC2\xA0#caf\xC3\xA9 - Ombrel Fleetpath\r\n",
         "192.0.2.3\xC2\xA0stale.test\xC2\xA0#caf\xC3\xA9 - Ombrel Fleetpath\r\n"},
        {"a stale host whose comment only carries the marker inside",
         "192.0.2.1\tstale.test\t#a - Ombrel Fleetpath b\n",
         "192.0.2.1\tstale.test\t#a - Ombrel Fleetpath b\n"},
        {"every line of the stale host",
         entry("192.0.2.1", "stale.test") + entry("192.0.2.1", "stale.test", "\n"),
         entry("192.0.2.3", "stale.test") + entry("192.0.2.3", "stale.test", "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxRoot::write(HostsFile::path(), c.before);
        // The same PinnedLines that read the file writes it back, which is how the write can tell
        // whether the file changed in between.
        PinnedLines lines = PinnedLines::read();
        const RefreshPlan plan = lookups.judge(lines.pins());
        const RewriteOutcome outcome = lines.write(lines.withReplacements(plan.changes()));
        // A rewrite that changes nothing reports Unchanged.
        EXPECT_EQ(outcome,
                  c.before == c.after ? RewriteOutcome::Unchanged : RewriteOutcome::Written);
        EXPECT_EQ(SandboxRoot::read(HostsFile::path()), c.after);
    }
}

TEST_F(PinRewriteTest, PinsAreTheProgramsLinesWithADottedAddress) {
    const PinnedLines lines = PinnedLines::fromBytes(
        entry("192.0.2.1", "a.test") + "192.0.2.2\tb.test\t#no marker\n" +
        entry("a.b.c.d", "c.test") + entry("192.0.2.300", "d.test") +
        entry("192.0.2.010", "octal.test") + entry("192.0.2.1.5", "five.test") +
        entry("192.0.2.4", "www.e.test", "\n") + "# " + entry("192.0.2.5", "f.test"));
    QStringList hosts;
    for (const Pin& pin : lines.pins())
        hosts.append(pin.host);
    EXPECT_THAT(hosts, ElementsAre(QStringLiteral("a.test"), QStringLiteral("www.e.test")));
    EXPECT_EQ(lines.pins({QStringLiteral("E.TEST")}).size(), 1);
    EXPECT_EQ(lines.pins({QStringLiteral("www.a.test")}).size(), 1);
    // b.test's line lacks the marker, so it is not a pin.
    EXPECT_TRUE(lines.pins({QStringLiteral("b.test")}).isEmpty());
}

TEST_F(PinRewriteTest, AFileChangedDuringTheRefreshIsNotOverwritten) {
    // Another program (or the window's addition) writes while the refresh waits.
    const QByteArray changes[] = {
        entry("192.0.2.1", "stale.test") + entry("192.0.2.9", "new.test"),
        entry("192.0.2.9", "stale.test"), // the same size, within the same second
    };
    for (const QByteArray& changed : changes) {
        SCOPED_TRACE(changed.toStdString());
        SandboxRoot::write(HostsFile::path(), entry("192.0.2.1", "stale.test"));
        PinnedLines lines = PinnedLines::read();
        const RefreshPlan plan = lookups.judge(lines.pins());
        ASSERT_EQ(plan.changes().size(), 1);
        SandboxRoot::write(HostsFile::path(), changed);
        // write() sees that the file differs from what was read, refuses, and leaves the other
        // writer's bytes in place.
        EXPECT_EQ(lines.write(lines.withReplacements(plan.changes())), RewriteOutcome::FileChanged);
        EXPECT_EQ(SandboxRoot::read(HostsFile::path()), changed);
    }
}

TEST_F(PinRewriteTest, RemovalTakesOnlyTheProgramsLinesOfTheHosts) {
    // This gone.test line lacks the marker, so removal must keep it.
    const QByteArray keep = "127.0.0.1 localhost\r\n192.0.2.1\tgone.test\t#mine\r\n";
    const QByteArray content = keep + entry("192.0.2.1", "gone.test") +
                               entry("192.0.2.2", "kept.test") +
                               entry("192.0.2.3", "gone.test", "");
    const PinnedLines lines = PinnedLines::fromBytes(content);
    EXPECT_EQ(lines.withoutHosts({QStringLiteral("www.gone.test")}).rows.toBytes(),
              keep + entry("192.0.2.2", "kept.test"));
    // A host with no lines changes nothing, and the bytes come back as they were read.
    const PinRewrite none = lines.withoutHosts({QStringLiteral("absent.test")});
    EXPECT_EQ(none.changedLines, 0);
    EXPECT_EQ(none.rows.toBytes(), content);
}

// An ordinary user's hosts file is written by the helper, in one save request.
TEST_F(PinRewriteTest, TheRewriteGoesThroughTheHelperWhereItMust) {
    SandboxRoot::write(HostsFile::path(), entry("192.0.2.1", "stale.test"));
    // Registered as the IElevation service for as long as scoped lives.
    test::FakeElevation elevation;
    platform::ScopedService<platform::IElevation> scoped(elevation);
    PinnedLines lines = PinnedLines::read();
    EXPECT_EQ(lines.write(lines.withReplacements(lookups.judge(lines.pins()).changes())),
              RewriteOutcome::Written);
    // Exactly one save request, whose content holds the rewritten line with the replacement
    // address.
    ASSERT_EQ(elevation.requests.size(), 1);
    EXPECT_TRUE(elevation.requests.first().contains("192.0.2.3\tstale.test"));
}

} // namespace
} // namespace fp::sites
