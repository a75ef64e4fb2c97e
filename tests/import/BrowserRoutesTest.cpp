// Which bookmarks each option's run reads: the specified file where it exists, else where
// today's browsers keep their bookmarks below the home folder, else the file the user chooses.
#include "import/ImportRun.h"
#include "import/ImportTesting.h"
#include "modules/ModRegistry.h"
#include "platform/Registry.h"
#include "support/BrowserProfiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace fp::bookmarks {
namespace {

using test::FakeSiteSink;

// The hosts the fixtures' bookmarks give (".io" is no supported ending).
const QStringList kFirefoxHosts = {"github.com",    "debian.org",  "news.bbc.co.uk", "heise.de",
                                   "wikipedia.org", "192.168.1.1", "m.example.org"};
// Hosts of test::kChromiumBookmarks in the order the sink receives them; QStringList comparison
// depends on order, so reordering that fixture breaks every case using this list.
const QStringList kChromiumHosts = {"github.com", "en.cppreference.com", "debian.org",
                                    "spiegel.de", "192.168.1.1",         "m.example.org"};

// A minimal Netscape export with CRLF line ends and a single link, so any route that reads it adds
// exactly the host netscape.com.
constexpr char kNetscapeFile[] = "<DL><p>\r\n<DT><A HREF=\"http://www.netscape.com/\">Netscape</A>"
                                 "\r\n</DL><p>\r\n";
// An Opera hotlist with a version 2.0 header and one #URL entry, whose tab-indented URL line gives
// the host opera.com.
constexpr char kHotlist[] =
    "Opera Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=Opera\r\n\tURL=http://www.opera.com/\r\n";

// Gives each test a sandbox home, a fake sink recording the sites added, a view recording
// captions, and fake Open dialogs that count their openings and return a preset answer.
class BrowserRoutesTest : public ::fp::test::ProgramFixture {
public:
    QString home() const { return sandbox.home(); }
    // A file of the user's own choosing, outside the home folder.
    QString chosen(const QString& name, const QByteArray& content) const {
        // Files go under sandbox.path()/chosen, beside the home, so the home routes do not find
        // them and only a dialog answer or a registry path reaches them; writeWithFolders creates
        // the folder first.
        const QString path = sandbox.path() + QStringLiteral("/chosen/") + name;
        ::fp::test::writeWithFolders(path, content);
        return path;
    }
    // What the Open dialog answers.
    void answer(const QString& path) { dialogs.answer = QStringList{path}; }
    // Writes the Path value under the App Paths key for Opera.exe in HKEY_LOCAL_MACHINE; the
    // registry case shows the Opera run reads a hotlist in that folder before the home's Bookmarks
    // file.
    static void setOperaFolder(const QString& folder) {
        ModRegistry::RegistrySetKeyValue(
            platform::HKEY_LOCAL_MACHINE,
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe"),
            QStringLiteral("Path"), folder, platform::REG_SZ);
    }

protected:
    FakeSiteSink sink;
    test::RecordingView view;
    // Members are built in declaration order, so sink and view already exist when run takes them;
    // declaring run above them would hand it unconstructed objects.
    ImportRun run{sink, view};
    ::fp::test::FakeFileDialogs dialogs;
};

// One route: the browser to run, how the home is prepared, and what must follow: the hosts added
// in order, the number of Open dialogs shown, the run's outcome and text the last caption must
// contain.
struct RouteCase {
    const char* title;
    Browser browser;
    // Makes the home's browsers; may set the dialog's answer.
    std::function<void(BrowserRoutesTest& test)> prepare;
    QStringList hosts;
    int dialogs;
    RunOutcome outcome;
    // An empty string skips the caption checks; the cancelled cases use it, since they add
    // nothing.
    const char* captionSource;
};

// googletest prints a parameter through this overload, so failures and test listings show the
// case's title instead of raw bytes.
void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.title;
}

class RouteTest : public BrowserRoutesTest, public ::testing::WithParamInterface<RouteCase> {};

// One body checks every route; prepare runs before Run so the files, profiles and dialog answer
// are in place when the run looks for them.
TEST_P(RouteTest, ReadsTheFirstPlaceThatHoldsBookmarks) {
    const RouteCase& c = GetParam();
    c.prepare(*this);
    EXPECT_EQ(run.Run(c.browser, QString()), c.outcome);
    EXPECT_EQ(sink.hostsAdded(), c.hosts);
    EXPECT_EQ(dialogs.opens, c.dialogs);
    // No route may report an error; the streamed text of the last error shows which one did.
    EXPECT_EQ(errorReports(), 0) << lastErrorText().toStdString();
    if (c.captionSource[0] != '\0') {
        ASSERT_FALSE(view.captions.isEmpty());
        EXPECT_TRUE(view.captions.last().contains(QLatin1String(c.captionSource)))
            << view.captions.last().toStdString();
        // The percentages in the captions must reach 100 on the last one, so a run that stops
        // short of its final bookmark fails here.
        EXPECT_EQ(test::percentages(view.captions).last(), QStringLiteral("100"));
    }
}

// Each case states which place wins: the own file before the Firefox profile, LibreWolf where
// Firefox is missing, a registry hotlist before today's Opera file, and the dialog only when
// nothing is found. In the Brave case github.com is added once although both browsers hold it, yet
// search.brave.com twice, so a repeat inside one file is still added.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteTest,
    ::testing::Values(
        RouteCase{"Netscape: Firefox's default profile, without a dialog", Browser::Netscape,
                  [](BrowserRoutesTest& t) { ::fp::test::makeFirefoxProfile(t.home()); },
                  kFirefoxHosts, 0, RunOutcome::No, "Processing Netscape URLS"},
        RouteCase{"Netscape: LibreWolf's when there is no Firefox", Browser::Netscape,
                  [](BrowserRoutesTest& t) {
                      ::fp::test::makeFirefoxProfile(t.home(), QStringLiteral(".librewolf"));
                  },
                  kFirefoxHosts, 0, RunOutcome::No, "Processing Netscape URLS"},
        RouteCase{"Netscape: its own bookmark file comes first",
                  Browser::Netscape,
                  [](BrowserRoutesTest& t) {
                      ::fp::test::makeFirefoxProfile(t.home());
                      ::fp::test::writeWithFolders(
                          t.home() + QStringLiteral("/.netscape/bookmarks.html"), kNetscapeFile);
                  },
                  {"netscape.com"},
                  0,
                  RunOutcome::No,
                  "Processing Netscape URLS"},
        RouteCase{"Netscape: a places database chosen in the dialog", Browser::Netscape,
                  [](BrowserRoutesTest& t) {
                      // chosen creates the folder and an empty file, then makePlacesDatabase fills
                      // that path; the chosen .sqlite file is read as a places database and gives
                      // the Firefox hosts.
                      const QString places = t.chosen(QStringLiteral("places.sqlite"), {});
                      ::fp::test::makePlacesDatabase(places);
                      t.answer(places);
                  },
                  kFirefoxHosts, 1, RunOutcome::No, "Processing Netscape URLS"},
        RouteCase{"Netscape: an exported file chosen in the dialog",
                  Browser::Netscape,
                  [](BrowserRoutesTest& t) {
                      // An exported HTML file chosen in the dialog gives its single host, and the
                      // one opening is counted.
                      t.answer(t.chosen(QStringLiteral("bookmarks.html"), kNetscapeFile));
                  },
                  {"netscape.com"},
                  1,
                  RunOutcome::No,
                  "Processing Netscape URLS"},
        RouteCase{"Netscape: nothing found and the dialog cancelled",
                  Browser::Netscape,
                  [](BrowserRoutesTest&) {},
                  {},
                  1,
                  RunOutcome::Cancelled,
                  ""},
        RouteCase{"Opera: its own bookmarks, without a dialog", Browser::Opera,
                  [](BrowserRoutesTest& t) {
                      ::fp::test::writeWithFolders(t.home() +
                                                       QStringLiteral("/.config/opera/Bookmarks"),
                                                   ::fp::test::kChromiumBookmarks);
                  },
                  kChromiumHosts, 0, RunOutcome::No, "Processing Opera URLS"},
        RouteCase{"Opera: a hotlist the registry leads to comes first",
                  Browser::Opera,
                  [](BrowserRoutesTest& t) {
                      ::fp::test::writeWithFolders(t.home() +
                                                       QStringLiteral("/.config/opera/Bookmarks"),
                                                   ::fp::test::kChromiumBookmarks);
                      const QString folder = t.chosen(QStringLiteral("Opera5.adr"), kHotlist);
                      // Strips the file name to give the folder: for ".../chosen/Opera5.adr"
                      // lastIndexOf('/') finds the last slash and left() keeps ".../chosen". With
                      // it registered only opera.com is added, although the home's Bookmarks file
                      // exists.
                      BrowserRoutesTest::setOperaFolder(folder.left(folder.lastIndexOf('/')));
                  },
                  {"opera.com"},
                  0,
                  RunOutcome::No,
                  "Processing Opera URLS"},
        RouteCase{"Opera: nothing found, a hotlist chosen in the dialog",
                  Browser::Opera,
                  [](BrowserRoutesTest& t) {
                      t.answer(t.chosen(QStringLiteral("Opera5.adr"), kHotlist));
                  },
                  {"opera.com"},
                  1,
                  RunOutcome::No,
                  "Processing Opera URLS"},
        RouteCase{"Opera: nothing found, today's Bookmarks chosen in the dialog", Browser::Opera,
                  [](BrowserRoutesTest& t) {
                      // A file named Bookmarks in Chromium's format, chosen for Opera, is read
                      // like the home's file and gives the Chromium hosts.
                      t.answer(
                          t.chosen(QStringLiteral("Bookmarks"), ::fp::test::kChromiumBookmarks));
                  },
                  kChromiumHosts, 1, RunOutcome::No, "Processing Opera URLS"},
        RouteCase{"Chromium: every installed browser, a URL once across browsers",
                  Browser::Chromium,
                  [](BrowserRoutesTest& t) {
                      ::fp::test::makeChromiumProfile(t.home());
                      ::fp::test::makeChromiumProfile(
                          t.home(), QStringLiteral(".config/BraveSoftware/Brave-Browser"),
                          QStringLiteral("Default"),
                          R"({"roots": {"bookmark_bar": {"children": [
                              {"type": "url", "name": "GitHub", "url": "https://github.com/"},
                              {"type": "url", "name": "Brave", "url": "https://brave.com/"},
                              {"type": "url", "name": "S1", "url": "https://search.brave.com/"},
                              {"type": "url", "name": "S2", "url": "https://search.brave.com/"}
                              ]}}})");
                  },
                  kChromiumHosts + QStringList{"brave.com", "search.brave.com", "search.brave.com"},
                  0, RunOutcome::No, "Processing Chromium URLS"},
        RouteCase{
            "Chromium: none installed, a Bookmarks file chosen in the dialog", Browser::Chromium,
            [](BrowserRoutesTest& t) {
                // With no profile in the home the run turns to the dialog, whose answer is read
                // like an installed browser's file.
                t.answer(t.chosen(QStringLiteral("Bookmarks"), ::fp::test::kChromiumBookmarks));
            },
            kChromiumHosts, 1, RunOutcome::No, "Processing Chromium URLS"},
        RouteCase{"Chromium: none installed and the dialog cancelled",
                  Browser::Chromium,
                  [](BrowserRoutesTest&) {},
                  {},
                  1,
                  RunOutcome::Cancelled,
                  ""}));

// With an empty home each run finds nothing and opens one dialog; with no answer set each is
// cancelled, and the setups are recorded in run order: Netscape, Chromium, Opera.
TEST_F(BrowserRoutesTest, TheDialogsOfTheNewPlacesAskForTheirFiles) {
    run.Run(Browser::Netscape, QString());
    run.Run(Browser::Chromium, QString());
    run.Run(Browser::Opera, QString());
    ASSERT_EQ(dialogs.setups.size(), 3);
    EXPECT_EQ(dialogs.setups[0].filters, QStringList{"Bookmark.htm (*.htm *.html *.sqlite)"});
    EXPECT_EQ(dialogs.setups[1].title, "Select Your Chromium Bookmark File: \"Bookmarks\"");
    EXPECT_EQ(dialogs.setups[1].filters, QStringList{"Bookmarks (Bookmarks)"});
    // The hotlist of old first, then today's Opera's file.
    EXPECT_EQ(dialogs.setups[2].filters,
              (QStringList{"Opera5.adr (*.adr)", "Bookmarks (Bookmarks)"}));
    // Index 0 preselects the first filter, the hotlist's.
    EXPECT_EQ(dialogs.setups[2].selectedFilter, 0);
}

// A google-chrome profile with truncated JSON sits beside a second profile: the damaged one is
// reported once and the run still reads the other, adding its hosts and ending with
// RunOutcome::No.
TEST_F(BrowserRoutesTest, ADamagedBrowserFileIsReportedAndTheOthersAreRead) {
    ::fp::test::makeChromiumProfile(home(), QStringLiteral(".config/google-chrome"),
                                    QStringLiteral("Default"), "{\"roots\": {\"bookmark_bar\": ");
    ::fp::test::makeChromiumProfile(home());
    EXPECT_EQ(run.Run(Browser::Chromium, QString()), RunOutcome::No);
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Chromium_GetUrls")));
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("Invalid file format")));
    EXPECT_EQ(sink.hostsAdded(), kChromiumHosts);
}

TEST_F(BrowserRoutesTest, ADamagedPlacesDatabaseIsReportedOnceAndAddsNothing) {
    const QString places = ::fp::test::makeFirefoxProfile(home());
    // Truncating the database to 2048 bytes damages it while it is still found in the home, so no
    // dialog opens; unlike the refused files below it is reported once, and nothing is counted.
    QFile::resize(places, 2048);
    EXPECT_EQ(run.Run(Browser::Netscape, QString()), RunOutcome::No);
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Places_GetUrls")));
    EXPECT_TRUE(sink.added.isEmpty());
    EXPECT_EQ(dialogs.opens, 0);
    EXPECT_EQ(run.BookmarkTotal(), 0);
}

// Netscape and Opera files are read whole in two passes: one refused is reported by each.
struct RefusedFileCase {
    const char* title;
    Browser browser;
    std::function<void(BrowserRoutesTest& test)> prepare;
    const char* reason;
};

void PrintTo(const RefusedFileCase& c, std::ostream* out) {
    *out << c.title;
}

class RefusedFileTest : public BrowserRoutesTest,
                        public ::testing::WithParamInterface<RefusedFileCase> {};

// A refused file gives one report per pass and RunOutcome::No, with nothing added from another
// place or a dialog.
TEST_P(RefusedFileTest, IsReportedByEachPassAndAddsNothing) {
    const RefusedFileCase& c = GetParam();
    c.prepare(*this);
    EXPECT_EQ(run.Run(c.browser, QString()), RunOutcome::No);
    EXPECT_EQ(errorReports(), 2);
    EXPECT_TRUE(lastErrorText().contains(QLatin1String(c.reason))) << lastErrorText().toStdString();
    EXPECT_TRUE(sink.added.isEmpty());
    EXPECT_EQ(run.BookmarkTotal(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        RefusedFileCase{"Netscape's own file through a link out of the home", Browser::Netscape,
                        [](BrowserRoutesTest& t) {
                            ::fp::test::makeFirefoxProfile(t.home());
                            const QString outside =
                                t.chosen(QStringLiteral("bookmarks.html"), kNetscapeFile);
                            QDir().mkpath(t.home() + QStringLiteral("/.netscape"));
                            // QFile::link makes a symbolic link; an ASSERT failing inside this
                            // lambda leaves only the lambda, but the test is still marked failed.
                            // The Firefox profile exists too, and still nothing is added.
                            ASSERT_TRUE(QFile::link(
                                outside, t.home() + QStringLiteral("/.netscape/bookmarks.html")));
                        },
                        "leads out of"},
        RefusedFileCase{"a chosen export of 100 MB", Browser::Netscape,
                        [](BrowserRoutesTest& t) {
                            const QString big = t.chosen(QStringLiteral("big.html"), {});
                            // 100 × 1024 × 1024 = 104,857,600 bytes, above the 64 MB the message
                            // names; resize only sets the length, so no data is written.
                            ASSERT_TRUE(QFile::resize(big, 100LL * 1024 * 1024)); // sparse
                            t.answer(big);
                        },
                        "is larger than 64 MB and is not read"},
        RefusedFileCase{"a registered hotlist of 100 MB", Browser::Opera,
                        [](BrowserRoutesTest& t) {
                            const QString big = t.chosen(QStringLiteral("Opera5.adr"), {});
                            ASSERT_TRUE(QFile::resize(big, 100LL * 1024 * 1024));
                            // Registers the folder holding the oversized Opera5.adr, so the Opera
                            // run reaches it through the registry without a dialog.
                            BrowserRoutesTest::setOperaFolder(big.left(big.lastIndexOf('/')));
                        },
                        "is larger than 64 MB and is not read"}));

TEST_F(BrowserRoutesTest, AbortStopsTheChromiumRunBeforeItsNextBookmark) {
    ::fp::test::makeChromiumProfile(home());
    // The hook runs from inside the sink's write; once two sites are held Abort is called, and the
    // expectation shows no further bookmark is added after that.
    sink.duringWrite = [&] {
        if (sink.added.size() == 2)
            run.Abort();
    };
    run.Run(Browser::Chromium, QString());
    EXPECT_EQ(sink.hostsAdded(), (QStringList{"github.com", "en.cppreference.com"}));
    // An aborted run also leaves no bookmark items behind.
    EXPECT_TRUE(run.BookmarkItems().isEmpty());
}

} // namespace
} // namespace fp::bookmarks
