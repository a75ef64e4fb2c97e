/*
 * Runs the preset search-engine addition against a sandboxed Hosts file and a scripted network,
 * with a fake view recording what the run shows. One test follows a full run. The others use
 * zero-delay timers that fire inside the run's waits to press again or close the window. A second
 * run and a single-site addition that share the view's busy state must then do nothing, and a
 * close must stop the run at the next row without presenting results.
 */
#include "preset/PresetRun.h"
#include "preset/SearchEngines.h"
#include "sites/HostsStore.h"
#include "sites/SingleSiteAddition.h"
#include "support/FakeRunViews.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedNetwork.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

class PresetRunTest : public ProgramFixture {
protected:
    PresetRunTest() {
        // Starts with an empty Hosts file, so every line counted afterwards was written by the
        // run.
        SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts"), "");
        // Scripted addresses for the two engines; each lookup the run makes is recorded in
        // network.lookups.
        network.addresses.insert(QStringLiteral("www.google.com"), {198, 51, 100, 4});
        network.addresses.insert(QStringLiteral("www.snap.com"), {198, 51, 100, 5});
    }
    QByteArray hosts() const {
        return SandboxRoot::read(sandbox.windows() + QStringLiteral("/Hosts"));
    }
    void runPreset() { preset::PresetRun(store, view).run(); }

    ScriptedNetwork network;
    sites::HostsStore store;
    FakePresetView view;
};

TEST_F(PresetRunTest, ResolvedEnginesAreWrittenShownAndPresented) {
    runPreset();
    EXPECT_EQ(hosts().count("\n"), 2); // one line each, ending like the (empty) file's: LF
    EXPECT_EQ(view.results, (QStringList{QStringLiteral("lblGoog"), QStringLiteral("lblSnap")}));
    ASSERT_EQ(view.presented.size(), 1);
    // Results are presented once, and they are the same list that was shown.
    EXPECT_EQ(view.presented[0], view.results);
    EXPECT_EQ(view.loads, 1);
    EXPECT_EQ(view.statusLines.last(), QString());
    EXPECT_TRUE(view.addingEnabled);
    EXPECT_TRUE(view.exampleShown);
    EXPECT_FALSE(view.working);
    EXPECT_FALSE(view.busyState.isBusy());
}

// A second press of the preset, or of OK, during one of the run's waits does nothing.
TEST_F(PresetRunTest, NothingElseAddsWhileItWaits) {
    int tries = 0;
    // Fires during the run's first wait; the nested run and the single-site addition must both
    // return without acting.
    QTimer::singleShot(0, [&] {
        ++tries;
        preset::PresetRun(store, view).run();
        FakeSingleSiteView sameWindow;
        sameWindow.windowBusy = &view.busyState; // the window's one busy state
        sameWindow.typedUrl = QStringLiteral("www.google.com");
        sites::SingleSiteAddition(store, sameWindow).run();
        EXPECT_TRUE(sameWindow.told.isEmpty());
    });
    runPreset();
    EXPECT_EQ(tries, 1);
    // One lookup per preset row shows the nested run looked nothing up, and one google.com line
    // shows nothing was added twice.
    EXPECT_EQ(network.lookups.size(), static_cast<qsizetype>(preset::presetRows().size()));
    EXPECT_EQ(hosts().count("google.com"), 1);
    EXPECT_EQ(view.presented.size(), 1);
}

TEST_F(PresetRunTest, WindowClosedDuringAWaitEndsTheRunAtTheNextRow) {
    // Google's entry is written first; the window closes during the wait after it.
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { view.open = false; }); });
    runPreset();
    // One line written, nothing presented, and fewer lookups than rows show the run stopped before
    // its last row.
    EXPECT_EQ(hosts().count("\n"), 1);
    EXPECT_TRUE(view.presented.isEmpty());
    EXPECT_FALSE(view.busyState.isBusy());
    EXPECT_LT(network.lookups.size(), static_cast<qsizetype>(preset::presetRows().size()));
}

} // namespace
} // namespace fp::test
