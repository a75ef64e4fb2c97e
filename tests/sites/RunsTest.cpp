#include "errors/Refusal.h"
#include "sites/HostsStore.h"
#include "sites/SingleSiteAddition.h"
#include "sites/SiteListEditor.h"
#include "sites/SiteListModel.h"
#include "support/FakeElevation.h"
#include "support/FakeRunViews.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedNetwork.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

const QByteArray kTwoSites("127.0.0.1 localhost\r\n"
                           "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n");
const QByteArray kSiteEntry("192.0.2.7\tsite.example\t#Un-named - Ombrel Fleetpath\r\n");

// The window-free side of the single addition and the list edits: a store over a sandboxed
// hosts file, a scripted network, the virtual clock, and fake views that share one busy state
// as the windows' views share the window's.
class RunsTest : public ProgramFixture {
protected:
    RunsTest() {
        writeHosts(kTwoSites);
        network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
        single.typedUrl = QStringLiteral("site.example");
        single.windowBusy = &windowBusy;
        listView.windowBusy = &windowBusy;
    }

    QString hostsPath() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    void writeHosts(const QByteArray& content) const { SandboxRoot::write(hostsPath(), content); }
    QByteArray hosts() const { return SandboxRoot::read(hostsPath()); }

    void addSite() { sites::SingleSiteAddition(store, single).run(); }
    sites::SiteListEditor editor() { return sites::SiteListEditor(store, list, listView); }

    // Runs `action` during the first wait of the code under test, as a click would.
    static void duringTheFirstWait(std::function<void()> action) {
        QTimer::singleShot(0, std::move(action));
    }

    ScriptedNetwork network;
    run::BusyState windowBusy; // the one busy state of the window both views belong to
    sites::HostsStore store;
    sites::SiteListModel list;
    FakeSingleSiteView single;
    FakeSiteListView listView;
};

TEST_F(RunsTest, AdditionWritesTheEntryAndSaysSo) {
    addSite();
    EXPECT_EQ(hosts(), kTwoSites + kSiteEntry);
    EXPECT_EQ(single.told, QStringList{QStringLiteral("Website Has Been Added!")});
    EXPECT_FALSE(single.working);
    EXPECT_TRUE(single.addingEnabled);
    EXPECT_FALSE(windowBusy.isBusy());
    EXPECT_EQ(single.typedUrl, QString());
}

// Administrator rights refused (or pkexec missing): one plain message, no error report,
// nothing written, and the typed site stays to be tried again.
TEST_F(RunsTest, RefusedRightsAreToldOnceAndTheTypedSiteStays) {
    FakeElevation refusing;
    refusing.answer = FakeElevation::Refuse;
    platform::ScopedService<platform::IElevation> elevation(refusing);
    QStringList refusals;
    setRefusalTeller([&](const QString& message) { refusals.append(message); });
    single.typedComment = QStringLiteral("Mine");

    addSite();
    setRefusalTeller({});

    EXPECT_EQ(refusals, QStringList{platform::ElevationRefused::message()});
    EXPECT_EQ(errorReports(), 0);
    EXPECT_TRUE(single.told.isEmpty());
    EXPECT_EQ(hosts(), kTwoSites);
    EXPECT_EQ(single.typedUrl, QStringLiteral("site.example"));
    EXPECT_EQ(single.typedComment, QStringLiteral("Mine"));
    EXPECT_TRUE(single.addingEnabled);
    EXPECT_FALSE(single.working);
    EXPECT_FALSE(windowBusy.isBusy());
}

TEST_F(RunsTest, SecondAdditionDuringTheWaitDoesNothing) {
    bool busyMeanwhile = false;
    duringTheFirstWait([&] {
        busyMeanwhile = windowBusy.isBusy();
        // A second press of OK or Enter: the same window, the same busy state.
        sites::SingleSiteAddition(store, single).run();
    });
    addSite();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(network.lookups.size(), 1);
    EXPECT_EQ(hosts().count("site.example"), 1);
    EXPECT_EQ(single.told.size(), 1);
}

TEST_F(RunsTest, ListEditsAreRefusedWhileAnAdditionWaits) {
    editor().refill();
    ASSERT_EQ(list.count(), 2);
    struct Edit {
        const char* what;
        std::function<void(sites::SiteListEditor&)> press;
    };
    const Edit edits[] = {
        {"Delete", [](sites::SiteListEditor& e) { e.deleteSite(1); }},
        {"Clear", [](sites::SiteListEditor& e) { e.clearList(); }},
        {"Save", [](sites::SiteListEditor& e) { e.saveList(); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        writeHosts(kTwoSites);
        single.typedUrl = QStringLiteral("site.example");
        listView.asked.clear();
        listView.told.clear();
        duringTheFirstWait([&] {
            sites::SiteListEditor refused = editor();
            edit.press(refused);
            EXPECT_TRUE(listView.asked.isEmpty());
            EXPECT_TRUE(listView.told.isEmpty());
        });
        addSite();
        EXPECT_EQ(hosts(), kTwoSites + kSiteEntry);
    }
}

TEST_F(RunsTest, EditsRefuseWhileTheirWindowIsBusy) {
    editor().refill();
    const run::BusyState::Hold running(windowBusy);
    sites::SiteListEditor e = editor();
    e.deleteSite(1);
    e.clearList();
    e.saveList();
    EXPECT_TRUE(listView.asked.isEmpty());
    EXPECT_TRUE(listView.told.isEmpty());
    EXPECT_EQ(hosts(), kTwoSites);
}

TEST_F(RunsTest, AdditionEndsQuietlyWhenTheWindowClosesDuringAWait) {
    struct Case {
        const char* what;
        bool closeBeforeTheLookUp;
        QByteArray written;
    };
    const Case cases[] = {
        {"closed during the first wait", true, kTwoSites},
        {"closed during the wait after the entry", false, kTwoSites + kSiteEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kTwoSites);
        network.lookups.clear();
        single.open = true;
        single.told.clear();
        single.typedUrl = QStringLiteral("site.example");
        if (c.closeBeforeTheLookUp)
            duringTheFirstWait([&] { single.open = false; });
        else
            QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { single.open = false; }); });
        addSite();
        EXPECT_EQ(hosts(), c.written);
        EXPECT_TRUE(single.told.isEmpty());
        EXPECT_FALSE(windowBusy.isBusy());
    }
}

// The list remembers what it was filled from: a rewrite from it never drops lines it has not
// seen.
TEST_F(RunsTest, RewritesFromAStaleListReloadItAndWriteNothing) {
    const QByteArray changed = kTwoSites + kSiteEntry;
    struct Case {
        const char* what;
        std::function<void(sites::SiteListEditor&)> press;
        bool changeWhileAsking;
    };
    const Case cases[] = {
        {"Delete", [](sites::SiteListEditor& e) { e.deleteSite(1); }, false},
        {"Delete, changed during the question", [](sites::SiteListEditor& e) { e.deleteSite(1); },
         true},
        {"Save", [](sites::SiteListEditor& e) { e.saveList(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kTwoSites);
        editor().refill();
        listView.told.clear();
        listView.duringAsk = nullptr;
        if (c.changeWhileAsking)
            listView.duringAsk = [&] { writeHosts(changed); };
        else
            writeHosts(changed); // another program, or an addition that finished meanwhile
        sites::SiteListEditor e = editor();
        c.press(e);
        EXPECT_EQ(hosts(), changed);
        EXPECT_EQ(listView.told, QStringList{sites::SiteListEditor::fileChangedMessage()});
        EXPECT_EQ(list.count(), 3);
        EXPECT_EQ(store.ListedSites(), 3);
    }
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(RunsTest, RewritesFromAFreshListGoAhead) {
    editor().refill();
    sites::SiteListEditor e = editor();
    e.saveList();
    EXPECT_EQ(listView.told, QStringList{QStringLiteral("Changes have been saved.")});
    e.saveList(); // the list holds what it wrote: a second save is no rewrite of a stale list
    EXPECT_EQ(listView.told.size(), 2);
    e.deleteSite(1);
    EXPECT_EQ(listView.asked,
              QStringList{QStringLiteral("You sure you want to delete \"192.0.2.10?\"")});
    EXPECT_TRUE(listView.saveEnabled);
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n");
    EXPECT_EQ(list.count(), 1);
}

// A line the program wrote is the user's, even when it pins one of the machine's own names:
// "Delete Site" deletes it, while the machine's own line stays refused.
TEST_F(RunsTest, APinOfLocalhostCanBeDeletedButNotTheMachinesOwnLine) {
    const QByteArray pinned("127.0.0.1\tlocalhost\t#Mine - Ombrel Fleetpath\r\n");
    writeHosts(kTwoSites + pinned);
    editor().refill();
    sites::SiteListEditor e = editor();
    e.deleteSite(0);
    EXPECT_EQ(listView.told, QStringList{sites::SiteListEditor::systemLinesMessage()});
    EXPECT_EQ(hosts(), kTwoSites + pinned);
    e.deleteSite(2);
    EXPECT_EQ(listView.asked,
              QStringList{QStringLiteral("You sure you want to delete \"127.0.0.1?\"")});
    EXPECT_EQ(hosts(), kTwoSites);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(errorReports(), 0);
}

} // namespace
} // namespace fp::test
