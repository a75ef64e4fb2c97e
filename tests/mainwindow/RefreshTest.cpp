/*
 * Tests the refresh of the program's pinned hosts entries, started from the site list's context
 * menu. The hosts file holds foreign lines plus four program entries. A scripted IRefreshLookups,
 * installed for each test through ScopedService, answers DNS look-ups and TLS probes from tables.
 * The refresh resolves on a worker, shows frmRefresh with the planned changes and kept entries,
 * and writes only after Yes. Tests answer its dialogs through ModalAnswers and wait by spinning
 * the event loop until the window is released or the caption shows a share. The held flag freezes
 * look-ups, so tests can abort, press again or close while a refresh is in progress.
 */
#include "MainWindowFixture.h"

#include "platform/RefreshSettings.h"
#include "refresh/ScriptedLookups.h"
#include "sites/PinRefreshRun.h"
#include "sites/SiteListEditor.h"
#include "ui/frmRefresh.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <mutex>
#include <thread>

namespace fp::test {
namespace {

using platform::Ipv4Address;
using platform::ProbeResult;

// Lines in a different form from the program's, using CRLF. The hand-written stale.test line
// shares its host with a program entry, and the refresh must leave it as it is.
const QByteArray kForeign = "127.0.0.1 localhost\r\n192.0.2.1\tstale.test\t#by hand\r\n";

// CRLF endings, unlike the import test's LF, because this file never starts empty.
QByteArray entry(const char* address, const char* host) {
    return QByteArray(address) + '\t' + host + "\t#Un-named - Ombrel Fleetpath\r\n";
}

// current.test, moved.test (still served at its pin), stale.test (served only at 192.0.2.3)
// and vanished.test, after the system's and a hand-written line.
const QByteArray kPins = kForeign + entry("192.0.2.1", "current.test") +
                         entry("192.0.2.1", "moved.test") + entry("192.0.2.1", "stale.test") +
                         entry("192.0.2.1", "vanished.test");
const QByteArray kRefreshed = kForeign + entry("192.0.2.1", "current.test") +
                              entry("192.0.2.1", "moved.test") + entry("192.0.2.3", "stale.test") +
                              entry("192.0.2.1", "vanished.test");

// The refresh's look-ups and probes from tables. While `held`, the look-ups wait (on the
// worker) as a slow network would, until released or stopped.
class ScriptedRefreshLookups final : public platform::IRefreshLookups {
public:
    ScriptedRefreshLookups() {
        answers.insert(QStringLiteral("current.test"), dnsAddresses({{192, 0, 2, 1}}));
        answers.insert(QStringLiteral("moved.test"), dnsAddresses({{192, 0, 2, 2}}));
        answers.insert(QStringLiteral("stale.test"),
                       dnsAddresses({{192, 0, 2, 2}, {192, 0, 2, 3}}));
        // Only the pairs in this table count as served: moved.test at its old pin, and stale.test
        // at its new address.
        const ProbeResult served = probeResult(ProbeResult::Outcome::ServedOverTls);
        probes.insert(ScriptedProbe::key(QStringLiteral("moved.test"), {192, 0, 2, 1}), served);
        probes.insert(ScriptedProbe::key(QStringLiteral("stale.test"), {192, 0, 2, 3}), served);
    }

    // Each resolver copies answers when it is made, so changing answers after a refresh has
    // started does not reach that refresh.
    std::unique_ptr<platform::IResolver> makeResolver() override {
        return std::make_unique<Resolver>(*this);
    }
    std::unique_ptr<platform::IProbe> makeProbe() override {
        auto probe = std::make_unique<ScriptedProbe>();
        probe->results = probes;
        return probe;
    }

    // Locked because the worker appends to m_asked while the test thread reads it.
    QStringList asked() {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

    QHash<QString, platform::DnsAnswer> answers;
    QHash<QString, ProbeResult> probes;
    // Atomic because the test thread sets it while the worker's resolve polls it.
    std::atomic<bool> held{false};

private:
    class Resolver final : public platform::IResolver {
    public:
        explicit Resolver(ScriptedRefreshLookups& lookups) : m_lookups(lookups) {
            m_table.answers = lookups.answers;
        }
        void resolve(const QStringList& hosts, int maxInFlight, const AnswerHandler& done,
                     std::stop_token stop) override {
            // Polls every millisecond, so a stop request, from an abort or from closing the
            // window, ends a held look-up without waiting for release.
            while (m_lookups.held && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            {
                const std::lock_guard lock(m_lookups.m_mutex);
                // Records the hosts even when the wait ended through a stop request.
                m_lookups.m_asked.append(hosts);
            }
            // The copied table answers, and receives the same stop token.
            m_table.resolve(hosts, maxInFlight, done, stop);
        }
        QString servers() const override { return QStringLiteral("scripted"); }

    private:
        ScriptedRefreshLookups& m_lookups;
        ScriptedResolver m_table;
    };

    // Guards m_asked.
    std::mutex m_mutex;
    QStringList m_asked;
};

class RefreshTest : public MainWindowFixture {
protected:
    // The file is written before show() so the list loads the pins, and EditUrls is the tab that
    // holds the list and its menu.
    void SetUp() override {
        writeHosts(kPins);
        show();
        window->selectTab(ui::frmMain::EditUrls);
    }

    QMenu* menu() const { return child<QMenu>("mnuSiteList"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    // Waits, spinning the event loop, until the refresh has let the window go.
    bool refreshEnded() const {
        return QTest::qWaitFor([this] { return !windowBusy(); }, dialogWait.count());
    }
    // A share in the caption marks the look-up phase, before any question is asked.
    bool refreshWaiting() const {
        return QTest::qWaitFor([this] { return window->windowTitle().contains(QLatin1Char('%')); },
                               dialogWait.count());
    }

    // Declared before scopedLookups so that it already exists when the scope installs it.
    ScriptedRefreshLookups lookups;
    platform::ScopedService<platform::IRefreshLookups> scopedLookups{lookups};
};

QStringList rowTexts(QWidget* dialog, const char* list) {
    QStringList rows;
    auto* tree = dialog->findChild<QTreeWidget*>(QLatin1String(list));
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        QStringList columns;
        for (int c = 0; c < tree->columnCount(); ++c)
            columns.append(tree->topLevelItem(i)->text(c));
        rows.append(columns.join(u'|'));
    }
    return rows;
}

TEST_F(RefreshTest, TheListsMenuOpensFromTheKeyboardAtTheCurrentRow) {
    // Row 3 is the program's moved.test: rows 0 and 1 are kForeign's two lines.
    selectRow(3);
    listView()->setFocus();
    QTest::keyClick(listView(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }, dialogWait.count()));
    EXPECT_TRUE(action("mnuRefreshSelected")->isEnabled());
    EXPECT_TRUE(action("mnuRefreshAll")->isEnabled());
    EXPECT_FALSE(action("mnuAbortRefresh")->isVisible());
    EXPECT_EQ(action("mnuRefreshSelected")->text(), QStringLiteral("Refresh selected"));
    EXPECT_EQ(action("mnuRefreshAll")->text(), QStringLiteral("Refresh all pinned sites"));
    menu()->hide();
    // Without a selected row there is nothing to refresh "selected".
    listView()->selectionModel()->clear();
    QTest::keyClick(listView(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }, dialogWait.count()));
    EXPECT_FALSE(action("mnuRefreshSelected")->isEnabled());
    menu()->hide();
}

TEST_F(RefreshTest, RefreshAllShowsEachChangeAndWritesOnlyOnYes) {
    // No comes first, so the Yes pass still starts from the untouched kPins.
    for (const char* answer : {"cmdNo", "cmdYes"}) {
        SCOPED_TRACE(answer);
        const bool yes = QByteArray(answer) == "cmdYes";
        ModalAnswers answers(QString::fromLatin1(answer), QStringLiteral("frmRefresh"));
        answers.inspecting([](QWidget* dialog) {
            EXPECT_EQ(rowTexts(dialog, "lstChanges").size(), 1);
            EXPECT_TRUE(rowTexts(dialog, "lstChanges")
                            .value(0)
                            .startsWith(QStringLiteral("stale.test|192.0.2.1|192.0.2.3|This "
                                                       "address no longer serves the site")));
            const QStringList kept = rowTexts(dialog, "lstKept");
            ASSERT_EQ(kept.size(), 2);
            EXPECT_TRUE(kept[0].startsWith(QStringLiteral("moved.test|192.0.2.1|DNS gives other")));
            EXPECT_TRUE(
                kept[1].startsWith(QStringLiteral("vanished.test|192.0.2.1|DNS no longer")));
            EXPECT_EQ(labelText(dialog, QStringLiteral("lblQuestion")),
                      ui::frmRefresh::question(1));
        });
        // Only Yes leads to the written message, which is the second dialog.
        if (yes)
            answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->mnuRefreshAll_Click();
        ASSERT_TRUE(refreshEnded());
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(hosts(), yes ? kRefreshed : kPins);
        if (yes) {
            EXPECT_EQ(answers.seen().at(1).text(QStringLiteral("lblDone")),
                      sites::PinRefreshRun::writtenMessage(1));
        }
    }
    // The list shows the file as written.
    EXPECT_EQ(listView()->model()->index(4, 0).data().toString(), QStringLiteral("192.0.2.3"));
}

// The dialog of a plan with nothing kept: no empty list between the plan and the buttons, and
// the reason shown whole, wrapped in its column.
void expectCompactPlanWithWholeReasons(QWidget* dialog) {
    const QRect kept = dialog->findChild<QWidget*>(QStringLiteral("lblKept"))->geometry();
    const QRect yes = dialog->findChild<QWidget*>(QStringLiteral("cmdYes"))->geometry();
    EXPECT_LT(yes.top() - kept.bottom(), 20);
    EXPECT_LT(dialog->height() - yes.bottom(), 20);
    auto* changes = dialog->findChild<QTreeWidget*>(QStringLiteral("lstChanges"));
    const QModelIndex why = changes->model()->index(0, 3);
    const QRect cell = changes->visualRect(why);
    // A height of 1 << 16 lets the text wrap onto as many lines as the cell's width needs, so the
    // rectangle measures the whole reason.
    const QRect text = changes->fontMetrics().boundingRect(QRect(0, 0, cell.width(), 1 << 16),
                                                           Qt::TextWordWrap, why.data().toString());
    EXPECT_GT(text.height(), changes->fontMetrics().height())
        << "a reason of one line shows nothing";
    EXPECT_GE(cell.height(), text.height());
}

TEST_F(RefreshTest, RefreshSelectedAsksOnlyForTheSelectedSite) {
    // Only the selected host is looked up, and its change alone is written.
    selectRow(4); // stale.test
    ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmRefresh"));
    answers.inspecting(expectCompactPlanWithWholeReasons);
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    window->mnuRefreshSelected_Click();
    ASSERT_TRUE(refreshEnded());
    EXPECT_EQ(lookups.asked(), QStringList{QStringLiteral("stale.test")});
    EXPECT_EQ(hosts(), kRefreshed);
}

TEST_F(RefreshTest, NothingToChangeIsAPlainMessage) {
    // current.test needs no change and vanished.test has no answer, which gives the counts in the
    // message below.
    writeHosts(kForeign + entry("192.0.2.1", "current.test") + entry("192.0.2.1", "vanished.test"));
    window->selectTab(ui::frmMain::EditUrls);
    // -1 stands for the whole list. Row 1 is the hand-written stale.test line, so the selection
    // holds no program pin.
    for (int row : {-1, 1}) {
        // The whole list, then a row the program did not write.
        if (row >= 0)
            selectRow(row);
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        if (row < 0)
            window->mnuRefreshAll_Click();
        else
            window->mnuRefreshSelected_Click();
        ASSERT_TRUE(refreshEnded());
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
                  row < 0 ? QStringLiteral("2 pinned sites checked; no address needs changing. 1 "
                                           "could not be checked or have no working address, "
                                           "and are left as they are.")
                          : sites::PinRefreshRun::noPinsMessage());
    }
}

// While the dialog waits for the user, another program writes the file: the refresh does not
// overwrite it, and the list shows what the file holds now.
TEST_F(RefreshTest, AFileChangedWhileTheRefreshWaitsIsReloadedNotOverwritten) {
    const QByteArray changed = kPins + entry("192.0.2.9", "new.test");
    ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmRefresh"));
    // The file is rewritten while frmRefresh waits, before Yes is pressed.
    answers.inspecting([&](QWidget*) { writeHosts(changed); });
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    window->mnuRefreshAll_Click();
    ASSERT_TRUE(refreshEnded());
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(1).text(QStringLiteral("lblDone")),
              sites::SiteListEditor::fileChangedMessage());
    EXPECT_EQ(hosts(), changed);
    // Seven rows: the two foreign lines, the four pins and new.test.
    EXPECT_EQ(listedRows(), 7);
}

// During the look-ups the window stays usable, but nothing else starts; a second refresh does
// nothing; Escape and the menu's Abort end it without writing.
TEST_F(RefreshTest, ClicksDuringTheLookUpsWaitAndAbortEndsQuietly) {
    for (const char* how : {"Escape", "menu"}) {
        SCOPED_TRACE(how);
        // Holding keeps the refresh in its look-up phase for the rest of this pass.
        lookups.held = true;
        window->mnuRefreshAll_Click();
        ASSERT_TRUE(refreshWaiting());
        EXPECT_TRUE(windowBusy());
        window->mnuRefreshAll_Click(); // a second press does nothing
        window->cmdClear_Click();      // nor does another run: no question appears
        // Opens the menu only to read its actions' states.
        window->ListView1_ContextMenu(QPoint(1, 1));
        EXPECT_FALSE(action("mnuRefreshAll")->isEnabled());
        EXPECT_TRUE(action("mnuAbortRefresh")->isVisible());
        menu()->hide();
        if (QByteArray(how) == "Escape")
            QTest::keyClick(listView(), Qt::Key_Escape);
        else
            action("mnuAbortRefresh")->trigger();
        ASSERT_TRUE(refreshEnded());
        EXPECT_EQ(window->windowTitle(), ui::frmMain::standardCaption());
        // Ending the refresh leaves the user on the tab they were on.
        EXPECT_EQ(window->selectedTab(), ui::frmMain::EditUrls);
        EXPECT_EQ(hosts(), kPins);
    }
}

TEST_F(RefreshTest, ClosingTheWindowDuringTheLookUpsWritesNothingAndAsksNothing) {
    lookups.held = true;
    window->mnuRefreshAll_Click();
    ASSERT_TRUE(refreshWaiting());
    window->close();
    // Released so that the worker can finish and free the window.
    lookups.held = false;
    ASSERT_TRUE(refreshEnded());
    EXPECT_EQ(hosts(), kPins);
    // The window goes while a refresh is under way: its worker is stopped and joined.
    lookups.held = true;
    // Loaded but never shown. Resetting it while the look-ups are held must stop the worker
    // through its stop token and write nothing.
    load();
    window->selectTab(ui::frmMain::EditUrls);
    window->mnuRefreshAll_Click();
    window.reset();
    EXPECT_EQ(hosts(), kPins);
}

} // namespace
} // namespace fp::test
