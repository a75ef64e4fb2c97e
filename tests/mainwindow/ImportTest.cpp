/*
 * Tests the Bookmarks tab's import of Internet shortcut files. Each test writes .url files into
 * the sandbox's Favorites folder, scripts the network so their hosts resolve, then presses GO or
 * Enter. It then checks the hosts file, the site count, the window captions and the modal
 * messages. The run spins the event loop while it works, so whileRunning's zero-interval timer
 * fires from inside the run and lets a test look or act midway. ModalAnswers queues, in order, the
 * button to press on each dialog the run opens.
 */
#include "MainWindowFixture.h"

#include "controls/Label3D.h"
#include "controls/XDWButton.h"
#include "controls/XProgBar.h"
#include "import/ImportProgress.h"

#include <QDir>
#include <QLocale>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

namespace fp::test {
namespace {

// expectRunning requires each of these frames to be disabled during a run, and expectIdle requires
// each to be enabled again at rest.
const char* const kOtherFrames[] = {"fraOptions_0", "fraOptions_2", "fraOptions_5"};

// The Bookmarks tab of a shown window, over a Favorites folder in the sandbox whose sites
// resolve through the scripted network.
class ImportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        // An empty hosts file lets each test compare the whole file byte for byte against entry()
        // lines.
        writeHosts("");
        ASSERT_TRUE(QDir().mkpath(sandbox.home() + QStringLiteral("/Favorites")));
        show();
        window->selectTab(ui::frmMain::Bookmarks);
        // Connected only after show() and selectTab(), so titles holds just the captions set while
        // the test body runs.
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& title) { titles.append(title); });
    }

    // Writes a shortcut with CRLF lines and makes the URL's host resolve to ip in the scripted
    // network.
    void favorite(const QString& name, const QByteArray& url, const platform::Ipv4Address& ip) {
        SandboxRoot::write(sandbox.home() + QStringLiteral("/Favorites/") + name + ".url",
                           "[InternetShortcut]\r\nURL=" + url + "\r\n");
        const QString host = QString::fromLatin1(url).section(QLatin1Char('/'), 2, 2);
        network.addresses.insert(host, ip);
    }
    void threeFavorites() {
        favorite(QStringLiteral("Alpha"), "http://www.alpha.com/", {192, 0, 2, 1});
        favorite(QStringLiteral("Beta"), "http://beta.org/news", {192, 0, 2, 2});
        favorite(QStringLiteral("Gamma"), "http://gamma.net/", {192, 0, 2, 3});
    }
    static QByteArray entry(const char* address, const char* host, const char* comment) {
        // The file starts empty: its lines end in LF.
        return QByteArray(address) + '\t' + host + "\t#" + comment + " - Ombrel Fleetpath\n";
    }
    // The file threeFavorites() should produce, in the order Alpha, Beta, Gamma.
    static QByteArray threeEntries() {
        return entry("192.0.2.1", "alpha.com", "Alpha") + entry("192.0.2.2", "beta.org", "Beta") +
               entry("192.0.2.3", "gamma.net", "Gamma");
    }

    controls::XDWButton* go() const { return child<controls::XDWButton>("cmdBookmarksGO"); }
    // Shown on its tab, whichever tab is in front.
    bool shown(const char* name) const { return !child(name)->isHidden(); }
    // Keeps only the recorded titles containing '%', that is, the progress captions. Repeats are
    // kept, so the count checks one caption per favorite.
    QStringList progressTitles() const {
        QStringList withShare;
        for (const QString& title : titles)
            if (title.contains(QLatin1Char('%')))
                withShare.append(title);
        return withShare;
    }

    // The Bookmarks tab at rest, after a run or before the first.
    void expectIdle() const {
        EXPECT_TRUE(shown("Line5"));
        EXPECT_FALSE(shown("lblWorking2"));
        EXPECT_FALSE(shown("lblAdding"));
        EXPECT_TRUE(child("cmdSupported")->isEnabled());
        for (const char* frame : kOtherFrames)
            EXPECT_TRUE(child(frame)->isEnabled()) << frame;
        // The bar must be back at zero after a run, not left at its last share.
        EXPECT_EQ(child<controls::XProgBar>("ProgressBar1")->value(), 0);
        EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
    }
    // The Bookmarks tab while a run goes on.
    void expectRunning() const {
        EXPECT_FALSE(shown("Line5"));
        EXPECT_TRUE(shown("lblWorking2"));
        EXPECT_TRUE(shown("lblAdding"));
        EXPECT_FALSE(child("cmdSupported")->isEnabled());
        for (const char* frame : kOtherFrames)
            EXPECT_FALSE(child(frame)->isEnabled()) << frame;
    }

    // Calls `step` each time the event loop turns while the test's code runs, until it
    // returns true.
    void whileRunning(std::function<bool()> step) {
        // Drops any step connected by an earlier call, so one timer never runs two steps.
        user.disconnect();
        QObject::connect(&user, &QTimer::timeout, [this, step] {
            if (step())
                user.stop();
        });
        // With interval 0 the timer fires each time the loop is idle. The test's next blocking
        // call spins the loop, so the step runs inside it. A step that never returns true keeps
        // firing until the fixture goes.
        user.start(0);
    }

    // Every window title in the order it was set since SetUp.
    QStringList titles;
    // A member rather than a local, so the timer outlives the whileRunning call that starts it.
    QTimer user;
};

TEST_F(ImportTest, InternetExplorerRunWritesEveryFavoriteAndShowsItsProgressInTheCaption) {
    threeFavorites();
    // Proves that the step actually ran during the run, not that the run ended before the caption
    // ever showed a share.
    bool sawRunning = false;
    whileRunning([&] {
        if (!window->windowTitle().contains(QLatin1Char('%')))
            return false;
        sawRunning = true;
        expectRunning();
        EXPECT_EQ(go()->caption(), QStringLiteral("Abort"));
        EXPECT_EQ(caption("lblTotalBMs"), QStringLiteral("3 Total Bookmarks"));
        // The tabs stay while the caption carries the share.
        tabs()->setCurrentIndex(ui::frmMain::SingleUrl - 1);
        return true;
    });
    // Two answers: the first for the tab refusal, the second, which is inspected, for the closing
    // message.
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone")).inspecting([&](QWidget*) {
        // The caption is back before the closing message; the frames come after it.
        EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
        EXPECT_FALSE(child("fraOptions_0")->isEnabled());
    });

    go()->click();

    EXPECT_TRUE(sawRunning);
    ASSERT_TRUE(answers.finished());
    ASSERT_EQ(answers.seen().size(), 2);
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ..."));
    EXPECT_EQ(answers.seen().at(1).text(QStringLiteral("lblDone")),
              QStringLiteral("All Bookmarks Have Been Processed."));
    // The stacked page index is the tab number minus one, and it is still Bookmarks' page after
    // the refused switch.
    EXPECT_EQ(child<QStackedWidget>("fraOptions")->currentIndex(), ui::frmMain::Bookmarks - 1);
    EXPECT_EQ(hosts(), threeEntries());
    EXPECT_EQ(window->store().TotalSites(), 3);
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("3 Total Sites"));
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("3 Total Sites"));
    // The share is formatted with the system's decimal point. For 1 of 3 it is 33.33 and for 2 of
    // 3 it is 66.66, cut off rather than rounded to 66.67; 3 of 3 shows 100 with no decimals.
    const QString point = QLocale::system().decimalPoint();
    const QString product = QStringLiteral("Ombrel Fleetpath XP v3.0.0 - Processing IE URLS:  [");
    EXPECT_EQ(progressTitles(),
              (QStringList{product + "33" + point + "33% ] Done.",
                           product + "66" + point + "66% ] Done.", product + "100% ] Done."}));
    expectIdle();
    EXPECT_EQ(go()->caption(), QStringLiteral("GO"));
    // The bookmark count is cleared once the run ends.
    EXPECT_EQ(caption("lblTotalBMs"), QStringLiteral("0 Total Bookmarks"));
    EXPECT_FALSE(windowBusy());
}

TEST_F(ImportTest, AbortDuringAWaitKeepsWhatWasWrittenAndRestoresTheDisplayAtOnce) {
    threeFavorites();
    bool aborted = false;
    // After the second entry the run waits one second, the caption showing the first third:
    // the user presses "Abort" then.
    whileRunning([&] {
        // TotalSites reaching 2 means Alpha and Beta are both written and Gamma is not.
        if (window->store().TotalSites() < 2)
            return false;
        EXPECT_EQ(go()->caption(), QStringLiteral("Abort"));
        EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('%')));
        // While the run is going, the same button acts as Abort.
        go()->click();
        aborted = true;
        expectIdle();
        EXPECT_EQ(go()->caption(), QStringLiteral("Abort")); // until the run itself ends
        // The tabs are free again while the run finishes its wait.
        tabs()->setCurrentIndex(ui::frmMain::EditUrls - 1);
        EXPECT_EQ(child<QStackedWidget>("fraOptions")->currentIndex(), ui::frmMain::EditUrls - 1);
        return true;
    });
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
        // Starts the run. The abort above happens from inside this call, and the run then reports
        // the cancel in frmInfo.
        go()->click();
        ASSERT_TRUE(answers.finished());
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")),
                  QStringLiteral("Cancelled At Users Request."));
    }
    EXPECT_TRUE(aborted);
    const QByteArray kept =
        entry("192.0.2.1", "alpha.com", "Alpha") + entry("192.0.2.2", "beta.org", "Beta");
    EXPECT_EQ(hosts(), kept);
    // Gamma was never looked up: the abort stops the run before the third host.
    EXPECT_EQ(network.lookups, (QStringList{"www.alpha.com", "beta.org"}));
    EXPECT_EQ(window->store().TotalSites(), 2);
    expectIdle();
    EXPECT_EQ(go()->caption(), QStringLiteral("GO"));
    EXPECT_FALSE(windowBusy());

    // The next run starts afresh and adds everything again.
    window->selectTab(ui::frmMain::Bookmarks);
    ModalAnswers again(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    go()->click();
    ASSERT_TRUE(again.finished());
    EXPECT_EQ(again.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("All Bookmarks Have Been Processed."));
    // The new run appends all three entries after the two kept ones, even Alpha and Beta, which
    // are already present.
    EXPECT_EQ(hosts(), kept + threeEntries());
}

// A named way of pressing GO a second time. The name labels each test instance and its printout.
struct SecondPress {
    const char* name;
    std::function<void(ui::frmMain&)> press;
};

// Lets gtest print the name instead of the raw bytes of the struct.
void PrintTo(const SecondPress& press, std::ostream* out) {
    *out << press.name;
}

class GoDuringTheFirstHalfSecond : public ImportTest,
                                   public ::testing::WithParamInterface<SecondPress> {};

// A second press during the first half second keeps the running state and starts no second run:
// there is one closing message, three look-ups and three progress captions.
TEST_P(GoDuringTheFirstHalfSecond, StartsNothing) {
    threeFavorites();
    bool pressed = false;
    whileRunning([&] {
        // "Preparing ..." shows and the button still reads "GO": the first half second.
        if (!shown("lblWorking2"))
            return false;
        EXPECT_EQ(go()->caption(), QStringLiteral("GO"));
        EXPECT_EQ(caption("lblAdding"), QStringLiteral("Preparing ..."));
        expectRunning();
        GetParam().press(*window);
        pressed = true;
        expectRunning();
        EXPECT_EQ(go()->caption(), QStringLiteral("GO"));
        return true;
    });
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));

    go()->click();

    EXPECT_TRUE(pressed);
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(hosts(), threeEntries());
    EXPECT_EQ(network.lookups.size(), 3);
    EXPECT_EQ(progressTitles().size(), 3);
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Presses, GoDuringTheFirstHalfSecond,
    ::testing::Values(
        SecondPress{"Click",
                    [](ui::frmMain& w) {
                        // The lambda receives only the window, so it finds the button itself
                        // instead of using the fixture's go().
                        w.findChild<QAbstractButton*>(QStringLiteral("cmdBookmarksGO"))->click();
                    }},
        SecondPress{"Enter",
                    [](ui::frmMain& w) { typeKey(&w, Qt::Key_Return, QStringLiteral("optIE")); }}),
    [](const ::testing::TestParamInfo<SecondPress>& info) { return info.param.name; });

TEST_F(ImportTest, EnterOnTheBookmarksTabStartsARun) {
    favorite(QStringLiteral("Alpha"), "http://www.alpha.com/", {192, 0, 2, 1});
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));

    // Return typed with optIE as the target starts the same run that GO does.
    typeKey(window.get(), Qt::Key_Return, QStringLiteral("optIE"));

    ASSERT_TRUE(answers.finished());
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("All Bookmarks Have Been Processed."));
    EXPECT_EQ(hosts(), entry("192.0.2.1", "alpha.com", "Alpha"));
    expectIdle();
}

// Favorites exists but is empty, so the run writes nothing, shows no progress caption and still
// ends with the normal message.
TEST_F(ImportTest, WithoutFavoritesNothingIsAddedAndTheRunEndsNormally) {
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    go()->click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("All Bookmarks Have Been Processed."));
    EXPECT_EQ(hosts(), "");
    EXPECT_TRUE(progressTitles().isEmpty());
    expectIdle();
}

// The single addition holds the window's busy state through its waits: a GO pressed then
// starts no import.
TEST_F(ImportTest, GoDuringASingleAdditionStartsNothing) {
    threeFavorites();
    // The typed host must resolve for the single addition to write its entry.
    network.addresses.insert(QStringLiteral("typed.com"), {192, 0, 2, 9});
    txtURL()->setText(QStringLiteral("typed.com"));
    txtComment()->setText(QStringLiteral("Typed"));
    bool pressed = false;
    whileRunning([&] {
        // The single addition spins the loop while the window is busy. Only then is the test's GO
        // pressed.
        if (!windowBusy())
            return false;
        // The slot is called directly, because the buttons are disabled while the window is busy.
        window->cmdBookmarksGO_Click();
        pressed = true;
        EXPECT_FALSE(shown("lblWorking2"));
        return true;
    });
    // The only dialog answered is the one the single addition ends with.
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    window->cmdSingleOK_Click();
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(answers.finished());
    // Only the typed entry is in the file, so none of the three favorites was imported.
    EXPECT_EQ(hosts(), entry("192.0.2.9", "typed.com", "Typed"));
    EXPECT_EQ(go()->caption(), QStringLiteral("GO"));
}

} // namespace
} // namespace fp::test
