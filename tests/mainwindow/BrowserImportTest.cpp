// Each option of the Bookmarks tab over a home that holds today's browsers: a Firefox profile,
// Chromium-family profiles and Opera's own bookmarks, the sites resolving through the scripted
// network. No file dialog may come up: the modal watcher fails the test on one.
#include "MainWindowFixture.h"

#include "controls/XDWButton.h"
#include "import/ImportProgress.h"
#include "support/BrowserProfiles.h"
#include "support/ShellSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace fp::test {
namespace {

QByteArray entry(const char* address, const char* host, const char* comment) {
    return QByteArray(address) + '\t' + host + "\t#" + comment + " - Ombrel Fleetpath\n";
}

// The sites of the Firefox fixture, in the order the browser shows them (".io" is dropped).
const QByteArray kFirefoxEntries =
    entry("192.0.2.5", "github.com", "GitHub") + entry("192.0.2.1", "debian.org", "Debian") +
    entry("192.0.2.2", "news.bbc.co.uk", "BBC News") +
    entry("192.0.2.3", "heise.de", "heise online") +
    entry("192.0.2.4", "wikipedia.org", "Wikipedia") +
    entry("192.168.1.1", "192.168.1.1", "Router") + entry("192.0.2.6", "m.example.org", "Mobile");

// The sites of the Chromium fixture.
const QByteArray kChromiumEntries =
    entry("192.0.2.5", "github.com", "GitHub") +
    entry("192.0.2.7", "en.cppreference.com", "cppreference") +
    entry("192.0.2.1", "debian.org", "Debian") + entry("192.0.2.8", "spiegel.de", "DER SPIEGEL") +
    entry("192.168.1.1", "192.168.1.1", "Router") + entry("192.0.2.6", "m.example.org", "Mobile");

// Base fixture for every test here. Each test starts with an empty hosts file, a scripted network
// that knows every fixture site, and the window shown on the Bookmarks tab. Every window title
// shown after that point is recorded.
class BrowserImportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        // Emptying the hosts file first means hosts() afterwards holds only the lines the import
        // added, so it can be compared byte for byte.
        writeHosts("");
        const std::pair<const char*, platform::Ipv4Address> addresses[] = {
            {"www.debian.org", {192, 0, 2, 1}},
            {"news.bbc.co.uk", {192, 0, 2, 2}},
            {"www.heise.de", {192, 0, 2, 3}},
            {"www.wikipedia.org", {192, 0, 2, 4}},
            {"github.com", {192, 0, 2, 5}},
            {"m.example.org", {192, 0, 2, 6}},
            {"en.cppreference.com", {192, 0, 2, 7}},
            {"www.spiegel.de", {192, 0, 2, 8}},
            {"brave.com", {192, 0, 2, 9}}};
        // Keys are converted from Latin-1; each name maps to exactly one address.
        for (const auto& [host, address] : addresses)
            network.addresses.insert(QString::fromLatin1(host), address);
        show();
        // The Bookmarks tab must be current so that child() finds the options and the GO button
        // the tests click.
        window->selectTab(ui::frmMain::Bookmarks);
        // The connection is made after show() and selectTab(), so titles set during setup are not
        // recorded. The progress captions are later replaced by the standard caption, and this
        // record is the only way to still see them.
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& title) { titles.append(title); });
    }

    // Runs the option's import to its closing message; returns that message's text.
    QString runWith(const char* option) {
        // Selecting the option first decides which browser the GO click reads.
        child<QRadioButton>(option)->click();
        // The watcher must exist before the click, because the closing frmDone dialog comes up
        // inside the click. It answers that dialog with cmdOK.
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        // The click runs the whole import; it returns only after the closing dialog has been
        // answered.
        child<controls::XDWButton>("cmdBookmarksGO")->click();
        EXPECT_TRUE(answers.finished());
        // Returns an empty string when no dialog was seen, rather than calling last() on an empty
        // list, so a missing dialog shows as a plain mismatch.
        return answers.seen().isEmpty() ? QString()
                                        : answers.seen().last().text(QStringLiteral("lblDone"));
    }
    // Walks the titles from newest to oldest and returns the first one containing '%', which is
    // the final progress caption. Returns an empty string if no progress caption was ever shown.
    QString lastProgressTitle() const {
        for (auto it = titles.crbegin(); it != titles.crend(); ++it)
            if (it->contains(QLatin1Char('%')))
                return *it;
        return {};
    }

    // Every window title since SetUp, oldest first.
    QStringList titles;
};

// One row of BrowserOptionTest: the option to click, the files to put in the sandbox home, and
// what the run must produce.
struct OptionCase {
    const char* title;
    const char* option;
    // Writes the browser's files under the sandbox home before the run starts.
    std::function<void(const QString& home)> makeHome;
    // The exact hosts file expected after the run. Its newline count is also the expected site
    // total.
    QByteArray entries;
    const char* source; // the progress caption's text for the source
};

// Google Test uses this overload to print a parameter, so a failing case is reported by its title.
void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.title;
}

class BrowserOptionTest : public BrowserImportTest,
                          public ::testing::WithParamInterface<OptionCase> {};

// After the run, the hosts file, the store's total, the total-sites label and the last progress
// caption must all agree. The window title, the bookmark count and the button caption must be back
// at rest.
TEST_P(BrowserOptionTest, AddsTheBrowsersSitesWithoutADialogAndClosesAsSpecified) {
    const OptionCase& c = GetParam();
    // The home is filled before anything is clicked, so the run finds the browser's files when it
    // starts.
    c.makeHome(sandbox.home());
    EXPECT_EQ(runWith(c.option), QStringLiteral("All Bookmarks Have Been Processed."));
    EXPECT_EQ(hosts(), c.entries);
    // For kFirefoxEntries there are seven lines, so sites is 7. For the Chromium case, six lines
    // plus the added one also give 7.
    const int sites = static_cast<int>(c.entries.count('\n'));
    EXPECT_EQ(window->store().TotalSites(), sites);
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("%1 Total Sites").arg(sites));
    // The caption is a fixed prefix, then the option's source text, then "100% ] Done.". For
    // optNetscape that is the prefix + "  - Processing Netscape URLS:  [" + "100% ] Done.".
    EXPECT_EQ(lastProgressTitle(), QStringLiteral("Ombrel Fleetpath XP v3.0.0") +
                                       QLatin1String(c.source) + QStringLiteral("100% ] Done."));
    EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
    // Sites are counted but the bookmark total stays 0; the import adds no bookmarks of its own.
    EXPECT_EQ(caption("lblTotalBMs"), QStringLiteral("0 Total Bookmarks"));
    EXPECT_EQ(child<controls::XDWButton>("cmdBookmarksGO")->caption(), QStringLiteral("GO"));
}

// One case per option; each case's title is what PrintTo shows.
INSTANTIATE_TEST_SUITE_P(
    Options, BrowserOptionTest,
    ::testing::Values(
        OptionCase{"Netscape reads Firefox's default profile", "optNetscape",
                   [](const QString& home) { makeFirefoxProfile(home); }, kFirefoxEntries,
                   "  - Processing Netscape URLS:  ["},
        OptionCase{"Opera reads its own bookmarks", "optOpera",
                   [](const QString& home) {
                       // writeWithFolders creates the missing folders, so only this one bookmarks
                       // file exists in the home.
                       writeWithFolders(home + QStringLiteral("/.config/opera/Bookmarks"),
                                        kChromiumBookmarks);
                   },
                   kChromiumEntries, "  - Processing Opera URLS:  ["},
        OptionCase{"Chromium reads every browser of the family, a URL once", "optChromium",
                   [](const QString& home) {
                       // The first profile supplies the six sites of kChromiumEntries.
                       makeChromiumProfile(home);
                       // The second profile repeats GitHub's URL and adds one new site. The
                       // expected hosts file has GitHub once and the new site appended last, so a
                       // URL already added from one profile is not added again.
                       makeChromiumProfile(home,
                                           QStringLiteral(".config/BraveSoftware/"
                                                          "Brave-Browser"),
                                           QStringLiteral("Default"),
                                           R"({"roots": {"bookmark_bar": {"children": [
                                               {"type": "url", "name": "GitHub",
                                                "url": "https://github.com/"},
                                               {"type": "url", "name": "Brave",
                                                "url": "https://brave.com/"}]}}})");
                   },
                   kChromiumEntries + entry("192.0.2.9", "brave.com", "Brave"),
                   "  - Processing Chromium URLS:  ["}));

// What the user does in the wait after the second site of a Firefox run.
struct DuringRunCase {
    // Shown by PrintTo as the case's name.
    const char* title;
    // Runs once, inside the run's wait, with the window under test.
    std::function<void(ui::frmMain& window)> act;
    const char* closingDialog; // the closing message's dialog, "" for none
    // The label read in that dialog; "" when no dialog is expected.
    const char* closingLabel;
    // The text that label must hold.
    const char* closingText;
};

// Prints the case's title in failure messages.
void PrintTo(const DuringRunCase& c, std::ostream* out) {
    *out << c.title;
}

class DuringABrowserRunTest : public BrowserImportTest,
                              public ::testing::WithParamInterface<DuringRunCase> {};

// A zero-interval timer fires on each pass of the event loop while the import waits. The act is
// applied once two sites are in the store. Only those two sites may end up in the hosts file, and
// only their names may have been looked up.
TEST_P(DuringABrowserRunTest, StopsBeforeTheNextBookmarkKeepingWhatWasAdded) {
    const DuringRunCase& c = GetParam();
    makeFirefoxProfile(sandbox.home());
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Keeps polling until the second site is stored; acting earlier would cut the run at a
        // different point.
        if (window->store().TotalSites() < 2)
            return;
        // The timer is stopped before acting, so the act happens exactly once even if the act
        // itself runs the event loop.
        user.stop();
        c.act(*window);
    });
    user.start(0);
    child<QRadioButton>("optNetscape")->click();
    // The window-close case expects no dialog at all. Without a watcher, any dialog fails the
    // test.
    std::optional<ModalAnswers> answers;
    if (*c.closingDialog != '\0')
        answers.emplace(QStringLiteral("cmdOK"), QLatin1String(c.closingDialog));
    window->cmdBookmarksGO_Click(); // any other dialog fails the test

    if (answers) {
        ASSERT_TRUE(answers->finished());
        // Exactly one dialog: the closing message, and nothing before it.
        ASSERT_EQ(answers->seen().size(), 1);
        EXPECT_EQ(answers->seen().at(0).text(QLatin1String(c.closingLabel)),
                  QLatin1String(c.closingText));
    }
    EXPECT_EQ(hosts(), entry("192.0.2.5", "github.com", "GitHub") +
                           entry("192.0.2.1", "debian.org", "Debian"));
    // The third site is never looked up, which shows that the run stopped before the next
    // bookmark.
    EXPECT_EQ(network.lookups, (QStringList{"github.com", "www.debian.org"}));
    EXPECT_EQ(child<controls::XDWButton>("cmdBookmarksGO")->caption(), QStringLiteral("GO"));
    EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
    // On failure, the last error text is printed with the count.
    EXPECT_EQ(errorReports(), 0) << lastErrorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Acts, DuringABrowserRunTest,
    ::testing::Values(DuringRunCase{"GO, which reads Abort",
                                    [](ui::frmMain& w) { w.cmdBookmarksGO_Click(); }, "frmInfo",
                                    "lblInfo", "Cancelled At Users Request."},
                      DuringRunCase{"Enter on the tab, which presses Abort",
                                    [](ui::frmMain& w) {
                                        // The key goes to the window with the optNetscape option
                                        // named, so Return acts on the tab.
                                        typeKey(&w, Qt::Key_Return, QStringLiteral("optNetscape"));
                                    },
                                    "frmInfo", "lblInfo", "Cancelled At Users Request."},
                      DuringRunCase{"the window closed, which ends the run without a message",
                                    [](ui::frmMain& w) { w.close(); }, "", "", ""}));

// What the user does as soon as the button offers "Abort": the browser's store is being read
// then, and the window answers meanwhile.
class DuringTheReadTest : public BrowserImportTest,
                          public ::testing::WithParamInterface<DuringRunCase> {};

// Here the act comes as soon as the button reads "Abort", before any site is stored. Both
// browsers' files exist, so either option has something to read. Nothing may be added or looked
// up, the act must happen exactly once, and the window must end up no longer busy.
TEST_P(DuringTheReadTest, EndsTheRunBeforeAnyBookmarkIsAdded) {
    const DuringRunCase& c = GetParam();
    makeFirefoxProfile(sandbox.home());
    // The Chromium cases need their own profile; the Netscape cases ignore it.
    makeChromiumProfile(sandbox.home());
    int acts = 0;
    QTimer user;
    // Polls the button caption on each event-loop pass; "Abort" is the first sign that the run has
    // begun reading.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (child<controls::XDWButton>("cmdBookmarksGO")->caption() != QLatin1String("Abort"))
            return;
        user.stop();
        ++acts;
        c.act(*window);
    });
    user.start(0);
    // The case title's first letter picks the option: "Chromium: ..." starts with 'C' and clicks
    // optChromium, while "Firefox: ..." clicks optNetscape. Renaming a case can therefore change
    // the option it tests.
    child<QRadioButton>(c.title[0] == 'C' ? "optChromium" : "optNetscape")->click();
    std::optional<ModalAnswers> answers;
    if (*c.closingDialog != '\0')
        answers.emplace(QStringLiteral("cmdOK"), QLatin1String(c.closingDialog));
    window->cmdBookmarksGO_Click(); // any other dialog fails the test

    // Exactly one act: the timer was stopped before acting.
    EXPECT_EQ(acts, 1);
    if (answers) {
        ASSERT_TRUE(answers->finished());
        ASSERT_EQ(answers->seen().size(), 1);
        EXPECT_EQ(answers->seen().at(0).text(QLatin1String(c.closingLabel)),
                  QLatin1String(c.closingText));
    }
    // An empty hosts file and no lookups together show that the run ended before any bookmark was
    // handled.
    EXPECT_EQ(hosts(), "");
    EXPECT_EQ(network.lookups, QStringList());
    EXPECT_EQ(child<controls::XDWButton>("cmdBookmarksGO")->caption(), QStringLiteral("GO"));
    EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
    EXPECT_FALSE(windowBusy());
    EXPECT_EQ(errorReports(), 0) << lastErrorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Acts, DuringTheReadTest,
    ::testing::Values(DuringRunCase{"Firefox: GO, which reads Abort",
                                    [](ui::frmMain& w) { w.cmdBookmarksGO_Click(); }, "frmInfo",
                                    "lblInfo", "Cancelled At Users Request."},
                      DuringRunCase{"Chromium: GO, which reads Abort",
                                    [](ui::frmMain& w) { w.cmdBookmarksGO_Click(); }, "frmInfo",
                                    "lblInfo", "Cancelled At Users Request."},
                      DuringRunCase{"Firefox: the window closed, which ends the run quietly",
                                    [](ui::frmMain& w) { w.close(); }, "", "", ""},
                      DuringRunCase{"Chromium: the window closed, which ends the run quietly",
                                    [](ui::frmMain& w) { w.close(); }, "", "", ""}));

// A browser's file that is not read does not stop the run: the user is told why, and the
// other browsers' bookmarks are added.
struct HostileFileCase {
    // Shown by PrintTo as the case's name.
    const char* title;
    // Makes Google Chrome's bookmarks at `path` in some hostile way.
    std::function<void(const QString& path, const QString& outside)> make;
    // A text the single error report must contain.
    const char* reason; // in the error report
};

// Prints the case's title in failure messages.
void PrintTo(const HostileFileCase& c, std::ostream* out) {
    *out << c.title;
}

class HostileBrowserFileTest : public BrowserImportTest,
                               public ::testing::WithParamInterface<HostileFileCase> {};

// The bad file is placed at Google Chrome's default bookmarks path and a normal Chromium profile
// is added beside it. The run must still close normally, with exactly one error report naming the
// reading routine, the bad path and the case's reason. The hosts file must hold just the normal
// profile's sites.
TEST_P(HostileBrowserFileTest, IsReportedAndTheOtherBrowsersAreRead) {
    const HostileFileCase& c = GetParam();
    const QString chrome =
        sandbox.home() + QStringLiteral("/.config/google-chrome/Default/Bookmarks");
    // The target folder for the link case, under the sandbox but outside the home.
    const QString outside = sandbox.path() + QStringLiteral("/outside");
    // The parent folders are made first, because each case writes or links directly at `chrome`.
    QDir().mkpath(QFileInfo(chrome).absolutePath());
    QDir().mkpath(outside);
    c.make(chrome, outside);
    // This profile is the one whose sites must still be added despite the bad file.
    makeChromiumProfile(sandbox.home());

    EXPECT_EQ(runWith("optChromium"), QStringLiteral("All Bookmarks Have Been Processed."));

    EXPECT_EQ(errorReports(), 1);
    const QString report = lastErrorText();
    // The report must name the routine that reads the Chromium family's files.
    EXPECT_TRUE(report.contains(QLatin1String("frmMain Chromium_GetUrls"))) << report.toStdString();
    EXPECT_TRUE(report.contains(chrome)) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String(c.reason))) << report.toStdString();
    EXPECT_EQ(hosts(), kChromiumEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileBrowserFileTest,
    ::testing::Values(
        HostileFileCase{"a file of 100 MB",
                        [](const QString& path, const QString&) {
                            // Resizing an empty file writes no data.
                            QFile file(path);
                            // Sparse: it takes no room on the disk.
                            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                            // 100 × 1024 × 1024 = 104,857,600 bytes, beyond the 64 MB named in the
                            // reason.
                            ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
                        },
                        "is larger than 64 MB and is not read"},
        HostileFileCase{"a link out of the home",
                        [](const QString& path, const QString& outside) {
                            // The target holds valid bookmarks, so the only thing wrong is where
                            // the link leads.
                            writeWithFolders(outside + QStringLiteral("/Bookmarks"),
                                             kChromiumBookmarks);
                            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Bookmarks"), path));
                        },
                        "leads out of"},
        HostileFileCase{"a link loop",
                        [](const QString& path, const QString&) {
                            // The first link points at a name that the second link then points
                            // back from, so neither name ever resolves to a file.
                            ASSERT_TRUE(QFile::link(path + QStringLiteral(".2"), path));
                            ASSERT_TRUE(QFile::link(path, path + QStringLiteral(".2")));
                        },
                        "Path not found"},
        HostileFileCase{"a damaged file",
                        [](const QString& path, const QString&) {
                            // Valid JSON is opened but never closed, so the file cannot be parsed.
                            writeWithFolders(path, R"({"roots": {"bookmark_bar": {"children": [)");
                        },
                        "is damaged"}));

// While the store is being read, the timer asks for a single-site add and for a refresh of all
// sites. Neither may start: the typed name is never looked up and the hosts file holds only the
// browser's sites.
TEST_F(BrowserImportTest, OtherRunsAskedForWhileTheStoreIsReadStartNothing) {
    makeFirefoxProfile(sandbox.home());
    // typed.com is scripted so that a lookup could succeed if the single add did start; only its
    // absence from the lookups shows it was refused.
    network.addresses.insert(QStringLiteral("typed.com"), {192, 0, 2, 9});
    txtURL()->setText(QStringLiteral("typed.com"));
    bool asked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (child<controls::XDWButton>("cmdBookmarksGO")->caption() != QLatin1String("Abort"))
            return;
        user.stop();
        asked = true;
        // The window must already report being busy when the button reads "Abort".
        EXPECT_TRUE(windowBusy());
        window->cmdSingleOK_Click(); // any dialog of its own fails the test
        // The refresh is asked for in the same pass; the hosts file is checked afterwards for
        // anything it might have added.
        window->mnuRefreshAll_Click();
    });
    user.start(0);

    EXPECT_EQ(runWith("optNetscape"), QStringLiteral("All Bookmarks Have Been Processed."));

    EXPECT_TRUE(asked);
    // The hosts file equals the browser's entries and nothing more.
    EXPECT_EQ(hosts(), kFirefoxEntries);
    EXPECT_FALSE(network.lookups.contains(QStringLiteral("typed.com")));
    EXPECT_EQ(errorReports(), 0) << lastErrorText().toStdString();
}

TEST_F(BrowserImportTest, AFirefoxStoreMadeToHangTheReaderIsReportedAndTheRunEnds) {
    // makeFirefoxProfile returns the path of the places store, which the report must name.
    const QString places = makeFirefoxProfile(sandbox.home());
    // The store is rebuilt with kEndlessBookmarksView. The report expected below shows the reader
    // refusing it because moz_bookmarks is a view.
    makeDatabase(places, kEndlessBookmarksView);

    // The run still closes with the usual message; the refusal is only reported.
    EXPECT_EQ(runWith("optNetscape"), QStringLiteral("All Bookmarks Have Been Processed."));

    EXPECT_EQ(errorReports(), 1);
    const QString report = lastErrorText();
    EXPECT_TRUE(report.contains(QLatin1String("frmMain Places_GetUrls"))) << report.toStdString();
    EXPECT_TRUE(report.contains(places + QStringLiteral(" is not a places database (moz_bookmarks "
                                                        "is a view, not a table)")))
        << report.toStdString();
    // Nothing is added from the refused store, and the window must not stay busy.
    EXPECT_EQ(hosts(), "");
    EXPECT_FALSE(windowBusy());
}

// Tab order runs optOpera, then optChromium, then the GO button.
TEST_F(BrowserImportTest, TheChromiumOptionIsTheFourthInTheKeyboardOrder) {
    QWidget* opera = child("optOpera");
    QWidget* chromium = child("optChromium");
    EXPECT_EQ(opera->nextInFocusChain(), chromium);
    EXPECT_EQ(chromium->nextInFocusChain(), child("cmdBookmarksGO"));
    // One group: choosing it leaves the others unchosen.
    child<QRadioButton>("optChromium")->click();
    // The three other options of the tab must all be unchecked after optChromium is clicked.
    for (const char* other : {"optIE", "optNetscape", "optOpera"})
        EXPECT_FALSE(child<QRadioButton>(other)->isChecked()) << other;
}

// No browser files exist in the home, so the run asks for a file instead. `dialogs` counts the
// file dialogs opened while it exists, and a cancelled file dialog ends the run with the
// cancellation message.
TEST_F(BrowserImportTest, AChromiumRunWithoutABrowserAsksForAFileAndCancelsWithTheDialog) {
    child<QRadioButton>("optChromium")->click();
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    FakeFileDialogs dialogs;
    child<controls::XDWButton>("cmdBookmarksGO")->click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")),
              QStringLiteral("Cancelled At Users Request."));
    // Exactly one file dialog was opened, and nothing was added.
    EXPECT_EQ(dialogs.opens, 1);
    EXPECT_EQ(hosts(), "");
}

} // namespace
} // namespace fp::test
