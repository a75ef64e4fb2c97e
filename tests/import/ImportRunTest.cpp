/*
 * Specifies how ImportRun imports bookmarks, through gtest cases that check only what a fake site
 * sink and a recording view saw. Run with Browser::InternetExplorer searches a folder tree with
 * FilesSearch and reads every URL line of each shortcut file. Each host is looked up and handed to
 * the sink while the view records captions, values and totals, and the registry start page is
 * added last. Run with Browser::Netscape or Browser::Opera reads one file instead, taken from the
 * registered Opera folder or from a file dialog answered by FakeFileDialogs. The sink's
 * duringWrite hook and the view's duringEvents hook let a test act in the middle of a run, which
 * is how aborts, nested runs, file removals and closed windows are staged. Press drives the GO
 * button, and its effects show in the view's tab log and BusyState.
 */
#include "import/ImportRun.h"
#include "import/ImportTesting.h"
#include "modules/ModRegistry.h"
#include "platform/Registry.h"
#include "sites/HostsStore.h"
#include "support/ScriptedNetwork.h"

#include <QDir>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace fp::bookmarks {
namespace {

using test::FakeSiteSink;
using test::percentages;
using Added = FakeSiteSink::Added;
using AddedList = QList<Added>;

// Every test gets a fresh fixture, so sink, view and run start empty. The members are constructed
// in declaration order, so sink and view exist before run is built from references to them.
class ImportRunTest : public ::fp::test::ProgramFixture {
protected:
    // Records looked-up names in lookups and written entries in added, and calls duringWrite while
    // an entry is being written.
    FakeSiteSink sink;
    // Records captions, progress values, totals, maxima, tab calls and told messages, and counts
    // event rounds, calling duringEvents on each one.
    test::RecordingView view;
    ImportRun run{sink, view};

    // An empty relative path yields the sandbox home itself. Otherwise the two are joined with one
    // slash, so home("Favorites") gives "<home>/Favorites".
    QString home(const QString& relative = {}) const {
        return relative.isEmpty() ? sandbox.home() : sandbox.home() + QLatin1Char('/') + relative;
    }
    // The folder that most Browser::InternetExplorer runs search.
    QString favorites() const { return home(QStringLiteral("Favorites")); }

    // Writes a file below the home folder, making its folders.
    QString write(const QString& relative, const QByteArray& content) const {
        // The full path is returned so that tests can remove, link or hand the file to a dialog
        // afterwards.
        const QString path = home(relative);
        // Creates the folders up to the last slash. For "Favorites/Sub/c.url" that is
        // "<home>/Favorites/Sub", which must exist before the file can be written.
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        ::fp::test::SandboxRoot::write(path, content);
        return path;
    }
    // A one-URL shortcut file with CRLF line ends, written below Favorites. The name may hold
    // slashes to place it in subfolders.
    QString favorite(const QString& name, const QByteArray& url) const {
        return write(QStringLiteral("Favorites/") + name,
                     "[InternetShortcut]\r\nURL=" + url + "\r\nModified=C0A1B2C3D4E5F601A5\r\n");
    }
    // Sets the start page value that Run reads once the favorites are done, as the start page
    // tests show.
    static void setStartPage(const QString& page) {
        ModRegistry::RegistrySetKeyValue(
            platform::HKEY_CURRENT_USER,
            QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"),
            QStringLiteral("Start Page"), page, platform::REG_SZ);
    }
    // Sets the registered folder that Browser::Opera runs read their file from without a dialog,
    // as OperaFolderTest shows.
    static void setOperaFolder(const QString& folder) {
        ModRegistry::RegistrySetKeyValue(
            platform::HKEY_LOCAL_MACHINE,
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe"),
            QStringLiteral("Path"), folder, platform::REG_SZ);
    }
    // Strips the favorites path and its following slash from each found item, so
    // "<home>/Favorites/Sub/c.Url" becomes "Sub/c.Url". This assumes every item lies below
    // favorites().
    QStringList itemsBelowFavorites() const {
        QStringList relative;
        for (const QString& item : run.BookmarkItems())
            relative.append(item.mid(favorites().size() + 1));
        return relative;
    }
    // Builds an expected percentage with the system locale's decimal point, so the expectations
    // hold in any locale. share("33", "33") is "33.33" where the point is '.', and "33,33" where
    // it is ','.
    static QString share(const char* whole, const char* fraction = nullptr) {
        QString text = QString::fromLatin1(whole);
        if (fraction)
            text += QLocale::system().decimalPoint() + QString::fromLatin1(fraction);
        return text;
    }
};

// ---- Internet Explorer -----------------------------------------------------------------

TEST_F(ImportRunTest, FavoritesAreFoundDepthFirstEachFolderBeforeItsSubFolders) {
    // This file is written before a.URL, yet it is expected second: within a folder, files come
    // out in name order, whatever order they were written in.
    favorite(QStringLiteral("b.url"), "http://b.com/");
    favorite(QStringLiteral("a.URL"), "http://a.com/");
    favorite(QStringLiteral("Sub/c.Url"), "http://c.com/");
    favorite(QStringLiteral("Sub/Deeper/d.url"), "http://d.com/");
    // A folder whose name ends in ".url" is descended into, not taken for a favorite.
    favorite(QStringLiteral("folder.url/e.url"), "http://e.com/");
    // Names starting with a dot are skipped, whether they are files or folders, so neither
    // hidden.com nor f.com is expected.
    favorite(QStringLiteral(".hidden.url"), "http://hidden.com/");
    favorite(QStringLiteral(".Hidden/f.url"), "http://f.com/");
    // Only the extension decides what is read. This file holds a URL line but is not listed.
    write(QStringLiteral("Favorites/notes.txt"), "URL=http://notes.com/\r\n");

    run.Run(Browser::InternetExplorer, favorites());

    // The extension is matched in any case (.url, .URL, .Url). Each folder's files come before its
    // subfolders, and subfolders are searched depth first.
    EXPECT_EQ(itemsBelowFavorites(),
              (QStringList{"a.URL", "b.url", "Sub/c.Url", "Sub/Deeper/d.url", "folder.url/e.url"}));
    EXPECT_EQ(sink.hostsAdded(), (QStringList{"a.com", "b.com", "c.com", "d.com", "e.com"}));
    // The four folders are Favorites, Sub, Sub/Deeper and folder.url. .Hidden is never searched.
    EXPECT_EQ(view.eventRounds, 4); // one per folder searched
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, FavoriteFilesOfEveryFormAreRead) {
    // The [DEFAULT] section's BASEURL is not taken; only URL lines in the file count.
    write(QStringLiteral("Favorites/A Example.url"),
          "[DEFAULT]\r\nBASEURL=http://base.com/\r\n[InternetShortcut]\r\n"
          "URL=http://www.example.com/index.html\r\nIconIndex=0\r\n");
    write(QStringLiteral("Favorites/B Lone.URL"),
          "[InternetShortcut]\nURL=https://secure.example.org/login\nIconIndex=0\n");
    write(QStringLiteral("Favorites/C Two.Url"),
          "[InternetShortcut]\r\nURL=http://first.net/\r\nURL=ftp://ftp.second.de/pub/\r\n");
    write(QStringLiteral("Favorites/D Empty.url"), "");
    write(QStringLiteral("Favorites/E NoUrl.url"), "[InternetShortcut]\r\nIconFile=x.ico\r\n");
    // A host made of digits and dots is added as it stands, with no lookup.
    write(QStringLiteral("Favorites/F Numeric.url"),
          "[InternetShortcut]\r\nURL=http://10.1.2.3/\r\n");
    // A last line with no line end and a URL with no path are still read.
    write(QStringLiteral("Favorites/G Lone No Slash.url"),
          "[InternetShortcut]\nURL=http://lone.se");

    const RunOutcome outcome = run.Run(Browser::InternetExplorer, favorites());

    // With no start page set, the outcome is No even though sites were added.
    EXPECT_EQ(outcome, RunOutcome::No);
    EXPECT_EQ(sink.lookups, (QStringList{"www.example.com", "secure.example.org", "first.net",
                                         "ftp.second.de", "lone.se"}));
    EXPECT_EQ(sink.added, (AddedList{{"192.0.2.1", "example.com", "A Example"},
                                     {"192.0.2.1", "secure.example.org", "B Lone"},
                                     {"192.0.2.1", "first.net", "C Two"},
                                     {"192.0.2.1", "ftp.second.de", "C Two"},
                                     {"10.1.2.3", "10.1.2.3", "F Numeric"},
                                     {"192.0.2.1", "lone.se", "G Lone No Slash"}}));
    // The total counts files (7 here, the empty file and the one without a URL line included),
    // while the processed count counts URL lines.
    EXPECT_EQ(run.FavoriteTotal(), 7);
    EXPECT_EQ(run.ProcessedCount(), 6); // one per URL line, none for the files without
    // The total and the progress maximum are set once, from the file count, and are not raised
    // because six lines fit within seven.
    EXPECT_EQ(view.totals, QList<std::int32_t>{7});
    EXPECT_EQ(view.maxima, QList<std::int32_t>{7});
}

TEST_F(ImportRunTest, ThreeFavoritesShowAThirdTwoThirdsAndAll) {
    favorite(QStringLiteral("1.url"), "http://one.com/");
    favorite(QStringLiteral("2.url"), "http://two.com/");
    favorite(QStringLiteral("3.url"), "http://three.com/");
    run.Run(Browser::InternetExplorer, favorites());
    // Shares are cut, not rounded, to two decimals: 1 of 3 shows 33.33 and 2 of 3 shows 66.66, not
    // 66.67.
    EXPECT_EQ(percentages(view.captions),
              (QStringList{share("33", "33"), share("66", "66"), share("100")}));
    // The caption carries the share, a percent sign and "Done." after a fixed prefix.
    EXPECT_EQ(view.captions.first(),
              QStringLiteral("Ombrel Fleetpath XP v3.0.0 - Processing IE URLS:  [") +
                  share("33", "33") + QStringLiteral("% ] Done."));
    // The progress value is the count of URL lines processed so far.
    EXPECT_EQ(view.values, (QList<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(run.Source(), BookmarkSource::None); // emptied once the run is over
}

TEST_F(ImportRunTest, TheStartPageCountsAndTheShareNeverPassesAll) {
    // Files 0 to 8 hold one URL each. File 9, written below, holds two, so eleven URLs come from
    // ten files.
    for (int i = 0; i < 9; ++i)
        favorite(QStringLiteral("%1.url").arg(i), "http://site" + QByteArray::number(i) + ".com/");
    // The tenth favorite holds two URLs: eleven candidates for ten files.
    write(QStringLiteral("Favorites/9.url"),
          "[InternetShortcut]\r\nURL=http://nine.com/\r\nURL=http://ten.com/\r\n");
    setStartPage(QStringLiteral("http://www.example.org/"));

    const RunOutcome outcome = run.Run(Browser::InternetExplorer, favorites());

    // Adding a start page changes the outcome to StartPageAdded.
    EXPECT_EQ(outcome, RunOutcome::StartPageAdded);
    const QStringList shares = percentages(view.captions);
    // There are twelve captions in all: eleven URLs plus the start page.
    ASSERT_EQ(shares.size(), 12);
    // The tenth URL reaches 10 of 10. The eleventh and the start page would pass the file count,
    // yet the share stays at 100.
    EXPECT_EQ(shares.mid(9), (QStringList{share("100"), share("100"), share("100")}));
    // The maximum starts at the file count (10) and is raised once, to 11, when the eleventh URL
    // outgrows it. Later values, the start page's included, stay within 11.
    EXPECT_EQ(view.maxima, (QList<std::int32_t>{10, 11}));
    for (const std::int32_t value : view.values)
        EXPECT_LE(value, 11);
    // The start page is added under the name "Homepage".
    EXPECT_EQ(sink.added.last(), (Added{"192.0.2.1", "example.org", "Homepage"}));
    EXPECT_EQ(sink.lookups.last(), QStringLiteral("example.org"));
    EXPECT_TRUE(view.adding.contains(QStringLiteral("Adding Startpage: http://www.example.org/")));
}

// One start page case. The expected lookup and written host are null where none should happen.
struct StartPageCase {
    const char* page;
    const char* lookedUp; // nullptr: none
    const char* written;  // nullptr: none
    RunOutcome outcome;
};

// Lets gtest print a case as its quoted page in test output, instead of as raw bytes.
void PrintTo(const StartPageCase& c, std::ostream* out) {
    *out << '"' << c.page << '"';
}

class StartPageRunTest : public ImportRunTest,
                         public ::testing::WithParamInterface<StartPageCase> {};

TEST_P(StartPageRunTest, IsAddedWithoutSchemeAndWww) {
    const StartPageCase& c = GetParam();
    setStartPage(QString::fromUtf8(c.page));
    EXPECT_EQ(run.Run(Browser::InternetExplorer, favorites()), c.outcome);
    // A single expected name becomes a one-item list, and null becomes the empty list, so that
    // nothing at all must have been looked up.
    EXPECT_EQ(sink.lookups,
              c.lookedUp ? QStringList{QString::fromUtf8(c.lookedUp)} : QStringList());
    EXPECT_EQ(sink.hostsAdded(),
              c.written ? QStringList{QString::fromUtf8(c.written)} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StartPageRunTest,
    ::testing::Values(
        StartPageCase{"", nullptr, nullptr, RunOutcome::No},
        StartPageCase{"about:blank", nullptr, nullptr, RunOutcome::No},
        StartPageCase{"http://www.example.com/", "example.com", "example.com",
                      RunOutcome::StartPageAdded},
        StartPageCase{"https://www.example.org/news", "example.org", "example.org",
                      RunOutcome::StartPageAdded},
        StartPageCase{"http://portal.example.de/", "portal.example.de", "portal.example.de",
                      RunOutcome::StartPageAdded},
        StartPageCase{"www.example.net", "example.net", "example.net", RunOutcome::StartPageAdded},
        StartPageCase{"http://192.168.0.1/", nullptr, "192.168.0.1", RunOutcome::StartPageAdded}));

TEST_F(ImportRunTest, AnEmptyFavoritesPathSearchesNothing) {
    // An empty path searches nothing and gives no report. No start page is set here, so the
    // outcome is No.
    EXPECT_EQ(run.Run(Browser::InternetExplorer, QString()), RunOutcome::No);
    EXPECT_EQ(view.eventRounds, 0);
    EXPECT_TRUE(run.BookmarkItems().isEmpty());
    EXPECT_EQ(errorReports(), 0);
}

// A folder that does not exist gives one report tagged "frmMain FilesSearch", and the run still
// goes on to add the start page.
TEST_F(ImportRunTest, AMissingFavoritesFolderIsReportedAndTheStartPageStillAdded) {
    setStartPage(QStringLiteral("http://www.example.com/"));
    EXPECT_EQ(run.Run(Browser::InternetExplorer, home(QStringLiteral("Nowhere"))),
              RunOutcome::StartPageAdded);
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain FilesSearch")));
    EXPECT_EQ(sink.hostsAdded(), QStringList{"example.com"});
}

TEST_F(ImportRunTest, AbortStopsBeforeTheNextFavoriteAndTheStartPage) {
    favorite(QStringLiteral("1.url"), "http://one.com/");
    favorite(QStringLiteral("2.url"), "http://two.com/");
    favorite(QStringLiteral("3.url"), "http://three.com/");
    setStartPage(QStringLiteral("http://www.example.com/"));
    // Fires while the second site is being written. That site is still finished; the third
    // favorite and the start page are not processed.
    sink.duringWrite = [&] {
        if (sink.added.size() == 2)
            run.Abort();
    };

    // An aborted run gives No even though a start page is set, since the start page is never
    // reached.
    EXPECT_EQ(run.Run(Browser::InternetExplorer, favorites()), RunOutcome::No);

    EXPECT_EQ(sink.hostsAdded(), (QStringList{"one.com", "two.com"}));
    EXPECT_TRUE(run.CancelFlag());
    // Abort also empties the found items.
    EXPECT_TRUE(run.BookmarkItems().isEmpty());
    EXPECT_EQ(view.captions.size(), 1); // the aborted bookmark is not counted
}

TEST_F(ImportRunTest, AFavoriteThatCannotBeReadEndsTheFavoritesWithAReport) {
    favorite(QStringLiteral("1.url"), "http://one.com/");
    const QString second = favorite(QStringLiteral("2.url"), "http://two.com/");
    favorite(QStringLiteral("3.url"), "http://three.com/");
    // Runs during every write. The first write removes the second file before it is read, and
    // later calls find it already gone.
    sink.duringWrite = [&] { QFile::remove(second); };

    run.Run(Browser::InternetExplorer, favorites());

    // The failed read gives one report tagged "frmMain IE_Add" and ends the favorites, so
    // three.com is not added either.
    EXPECT_EQ(sink.hostsAdded(), QStringList{"one.com"});
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain IE_Add")));
}

TEST_F(ImportRunTest, ASecondRunStartedDuringARunIsIgnored) {
    favorite(QStringLiteral("1.url"), "http://one.com/");
    favorite(QStringLiteral("2.url"), "http://two.com/");
    // Starts at a value Run would not give here, so the check below proves the nested call really
    // returned.
    RunOutcome nested = RunOutcome::StartPageAdded;
    // A Run called while another is going returns No at once, asks for no file and leaves the
    // outer run's output as it was.
    sink.duringWrite = [&] { nested = run.Run(Browser::Netscape, QString()); };
    run.Run(Browser::InternetExplorer, favorites());
    EXPECT_EQ(nested, RunOutcome::No);
    EXPECT_EQ(sink.hostsAdded(), (QStringList{"one.com", "two.com"}));
}

// ---- Hostile favorites folders ---------------------------------------------------------

TEST_F(ImportRunTest, LoopsOfSymbolicLinksEndAndEveryFolderIsSearchedOnce) {
    favorite(QStringLiteral("a.url"), "http://a.com/");
    favorite(QStringLiteral("Sub/b.url"), "http://b.com/");
    // Up points from Sub back to Favorites and Self points from Sub to itself. Both make cycles.
    ASSERT_TRUE(QFile::link(favorites(), favorites() + QStringLiteral("/Sub/Up")));
    ASSERT_TRUE(QFile::link(favorites() + QStringLiteral("/Sub"), favorites() + "/Sub/Self"));
    // Alias names Sub a second time. Loop1 and Loop2 point at each other, and dangling.url points
    // at a file that does not exist.
    ASSERT_TRUE(QFile::link(favorites() + QStringLiteral("/Sub"), favorites() + "/Alias"));
    ASSERT_TRUE(QFile::link(favorites() + QStringLiteral("/Loop2"), favorites() + "/Loop1"));
    ASSERT_TRUE(QFile::link(favorites() + QStringLiteral("/Loop1"), favorites() + "/Loop2"));
    ASSERT_TRUE(QFile::link(home(QStringLiteral("gone.url")), favorites() + "/dangling.url"));
    // A search going round in circles fails here instead of hanging.
    view.duringEvents = [&] {
        if (view.eventRounds > 100)
            throw std::runtime_error("the search goes round in circles");
    };

    run.Run(Browser::InternetExplorer, favorites());

    // Each real folder is searched once, through the first path met in name order: Alias comes
    // before Sub, so b.url shows up only as "Alias/b.url". The loops and the dangling link add
    // nothing and raise no report.
    EXPECT_EQ(itemsBelowFavorites(), (QStringList{"a.url", "Alias/b.url"}));
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, PipesNamedLikeFavoritesAreNeverOpened) {
    favorite(QStringLiteral("a.url"), "http://a.com/");
    // Opening a FIFO for reading blocks until a writer appears, so listing or reading pipe.url
    // would hang the run.
    ASSERT_EQ(::mkfifo((favorites() + QStringLiteral("/pipe.url")).toUtf8().constData(), 0600), 0);
    run.Run(Browser::InternetExplorer, favorites());
    EXPECT_EQ(itemsBelowFavorites(), QStringList{"a.url"});
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, AnUnreadableSubFolderIsSkippedQuietly) {
    favorite(QStringLiteral("a.url"), "http://a.com/");
    favorite(QStringLiteral("Locked/b.url"), "http://b.com/");
    favorite(QStringLiteral("Open/c.url"), "http://c.com/");
    // Returns false where permissions do not bind the user, so the test is skipped instead of
    // failing.
    if (!test::makeUnreadable(favorites() + QStringLiteral("/Locked")))
        GTEST_SKIP() << "folder permissions do not bind this user (root)";
    run.Run(Browser::InternetExplorer, favorites());
    // Read, write and execute rights are restored before any expectation is checked, so the folder
    // can be listed and removed again after the test.
    QFile::setPermissions(favorites() + QStringLiteral("/Locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The locked folder's favorite is missing, the folder after it is still searched, and no
    // report is given.
    EXPECT_EQ(itemsBelowFavorites(), (QStringList{"a.url", "Open/c.url"}));
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, TenThousandFavoritesAreAllFound) {
    const QByteArray content = "[InternetShortcut]\r\nURL=http://www.example.com/\r\n";
    // 500 folders of 20 files each make 10000 favorites. Folder numbers are padded to three digits
    // so that name order matches number order.
    for (int folder = 0; folder < 500; ++folder) {
        const QString path =
            favorites() + QStringLiteral("/Folder %1").arg(folder, 3, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        for (int file = 0; file < 20; ++file)
            ::fp::test::SandboxRoot::write(path + QStringLiteral("/Site %1.url").arg(file),
                                           content);
    }
    QString folder = favorites();
    // Calls the search directly, with an upper-case pattern that still matches the lower-case
    // ".url" files.
    run.FilesSearch(folder, QStringLiteral("*.URL"));
    EXPECT_EQ(run.BookmarkItems().size(), 10000);
    // The folder is passed by reference and comes back with a trailing slash appended.
    EXPECT_EQ(folder, favorites() + QLatin1Char('/'));
    // The count is 501: one round for the root and one for each of the 500 folders.
    EXPECT_EQ(view.eventRounds, 501);
    // File numbers are not padded, so name order sorts "Site 9" after "Site 19". That is why "Site
    // 9.url" of the last folder comes out last.
    EXPECT_TRUE(run.BookmarkItems().first().endsWith(QStringLiteral("Folder 000/Site 0.url")));
    EXPECT_TRUE(run.BookmarkItems().last().endsWith(QStringLiteral("Folder 499/Site 9.url")));
}

// ---- Netscape and Opera ----------------------------------------------------------------

TEST_F(ImportRunTest, AFirefoxExportImportsEverySupportedSite) {
    ::fp::test::FakeFileDialogs dialogs;
    // The dialog answers with this export file, so the run reads it without asking.
    dialogs.answer = QStringList{test::bookmarkData("firefox-export.html")};

    EXPECT_EQ(run.Run(Browser::Netscape, QString()), RunOutcome::No);

    EXPECT_EQ(sink.lookups, (QStringList{"www.example.com", "news.bbc.co.uk", "www.wikipedia.org",
                                         "ftp.debian.org", "www.heise.de", "www.debian.org"}));
    EXPECT_EQ(sink.added,
              (AddedList{{"192.0.2.1", "example.com", "Example &amp; Co"},
                         {"192.0.2.1", "news.bbc.co.uk", "BBC News"},
                         {"192.0.2.1", "wikipedia.org", "Wikipedia"},
                         {"192.168.1.20", "192.168.1.20", "Router"},
                         {"192.0.2.1", "ftp.debian.org", "Debian FTP"},
                         {"192.0.2.1", "heise.de", "Caf\u00e9 Z\u00fcrich &lt;heise&gt;"},
                         {"192.0.2.1", "debian.org", "Debian Releases"}}));
    // Nine links are counted and processed, but only seven are added.
    EXPECT_EQ(run.BookmarkTotal(), 9);
    EXPECT_EQ(run.ProcessedCount(), 9);
    EXPECT_EQ(percentages(view.captions).last(), share("100"));
    EXPECT_TRUE(view.captions.last().contains(QStringLiteral("  - Processing Netscape URLS:  [")));

    ASSERT_EQ(dialogs.setups.size(), 1);
    const platform::FileDialogSetup& setup = dialogs.setups.first();
    // The dialog asks for "Bookmark.htm", offers a single filter and defaults to the htm suffix.
    EXPECT_EQ(setup.title, QStringLiteral("Select Your Netscape Bookmark File: \"Bookmark.htm\""));
    // Today's exports end in ".html", a Mozilla profile's database in ".sqlite": the dialog
    // shows them too.
    EXPECT_EQ(setup.filters, QStringList{QStringLiteral("Bookmark.htm (*.htm *.html *.sqlite)")});
    EXPECT_EQ(setup.defaultSuffix, QStringLiteral("htm"));
}

// Opera 7 and later: entries with an ID line, names in UTF-8, a host that begins with a digit,
// a port.
TEST_F(ImportRunTest, AnOpera7HotlistImportsEverySupportedSite) {
    ::fp::test::FakeFileDialogs dialogs;
    // The dialog answers with this hotlist file.
    dialogs.answer = QStringList{test::bookmarkData("opera7-hotlist.adr")};

    run.Run(Browser::Opera, QString());

    // A port is dropped from the host, and a host starting with a digit is still looked up by
    // name.
    EXPECT_EQ(sink.lookups,
              (QStringList{"www.opera.com", "www.regjeringen.no", "forum.example.org", "9gag.com",
                           "intranet.example.net", "www.meteoschweiz.ch"}));
    // The router's address is added last, under its own number, without a lookup.
    EXPECT_EQ(sink.added, (AddedList{{"192.0.2.1", "opera.com", "Opera Software"},
                                     {"192.0.2.1", "regjeringen.no", "Regjeringen"},
                                     {"192.0.2.1", "forum.example.org", "Forum thread"},
                                     {"192.0.2.1", "9gag.com", "9GAG"},
                                     {"192.0.2.1", "intranet.example.net", "Intranet"},
                                     {"192.0.2.1", "meteoschweiz.ch", "Z\u00fcrich Wetter"},
                                     {"192.168.1.1", "192.168.1.1", "Router"}}));
    // Seven entries are counted, and all seven are added.
    EXPECT_EQ(run.BookmarkTotal(), 7);
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, AChromeExportImportsEverySupportedSite) {
    ::fp::test::FakeFileDialogs dialogs;
    // Six links are counted, four are added, and no report is given.
    dialogs.answer = QStringList{test::bookmarkData("chrome-export.html")};
    run.Run(Browser::Netscape, QString());
    EXPECT_EQ(sink.added,
              (AddedList{{"192.0.2.1", "github.com", "GitHub"},
                         {"192.0.2.1", "en.cppreference.com", "C++20 - cppreference.com"},
                         {"192.0.2.1", "gov.uk", "Welcome to GOV.UK"},
                         {"192.0.2.1", "spiegel.de", "Politik - DER SPIEGEL"}}));
    EXPECT_EQ(run.BookmarkTotal(), 6);
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportRunTest, ThreeLinksInTwoFoldersShowAThirdTwoThirdsAndAll) {
    ::fp::test::FakeFileDialogs dialogs;
    // Two folders hold three links in all; the nested DL levels do not stop the reading.
    dialogs.answer = QStringList{write(
        QStringLiteral("Bookmark.htm"),
        "<DL><p>\r\n<DT><H3>One</H3>\r\n<DL><p>\r\n<DT><A HREF=\"http://www.a.com/\">A</A>\r\n"
        "<DT><A HREF=\"http://www.b.com/\">B</A>\r\n</DL><p>\r\n<DT><H3>Two</H3>\r\n<DL><p>\r\n"
        "<DT><A HREF=\"http://www.c.com/\">C</A>\r\n</DL><p>\r\n</DL><p>\r\n")};
    run.Run(Browser::Netscape, QString());
    EXPECT_EQ(sink.hostsAdded(), (QStringList{"a.com", "b.com", "c.com"}));
    // Progress runs over the links, not the folders, so three links show 33.33, 66.66 and 100 as
    // before.
    EXPECT_EQ(percentages(view.captions),
              (QStringList{share("33", "33"), share("66", "66"), share("100")}));
    EXPECT_EQ(view.totals.last(), 3);
}

TEST_F(ImportRunTest, CancellingTheFileDialogCancelsTheRun) {
    ::fp::test::FakeFileDialogs dialogs;
    // A FakeFileDialogs with no answer cancels the dialog, and Run gives Cancelled for both
    // formats.
    EXPECT_EQ(run.Run(Browser::Netscape, QString()), RunOutcome::Cancelled);
    EXPECT_EQ(run.Run(Browser::Opera, QString()), RunOutcome::Cancelled);
    // With no registered folder set, the Opera dialog offers the .adr filter and a file named
    // "Bookmarks".
    EXPECT_EQ(dialogs.setups.last().title, QStringLiteral("Select Your Opera Bookmark File"));
    EXPECT_EQ(dialogs.setups.last().filters,
              (QStringList{QStringLiteral("Opera5.adr (*.adr)"),
                           QStringLiteral("Bookmarks (Bookmarks)")}));
    EXPECT_TRUE(run.BookmarkItems().isEmpty());
    EXPECT_TRUE(sink.lookups.isEmpty());
}

struct OperaFolderCase {
    // The folder registered for the run, given below the home folder.
    const char* folder; // below the home folder
    const char* file;
};

void PrintTo(const OperaFolderCase& c, std::ostream* out) {
    *out << c.folder << " / " << c.file;
}

class OperaFolderTest : public ImportRunTest,
                        public ::testing::WithParamInterface<OperaFolderCase> {};

TEST_P(OperaFolderTest, TheRegisteredFolderIsReadWithoutADialog) {
    ::fp::test::FakeFileDialogs dialogs;
    // The hotlist holds a folder entry and two URL entries. Only the URL entries are added.
    write(QStringLiteral("opt/opera/") + QString::fromLatin1(GetParam().file),
          "Opera Hotlist version 2.0\r\n\r\n#FOLDER\r\n\tNAME=Trash\r\n\r\n#URL\r\n"
          "\tNAME=Opera Software\r\n\tURL=http://www.opera.com/\r\n\r\n#URL\r\n"
          "\tNAME=Norway\r\n\tURL=https://www.regjeringen.no/en/\r\n");
    // The same folder works with or without a trailing slash.
    setOperaFolder(home(QString::fromLatin1(GetParam().folder)));

    run.Run(Browser::Opera, QString());

    // The file is found in the registered folder, so no dialog is opened.
    EXPECT_EQ(dialogs.opens, 0);
    EXPECT_EQ(sink.added, (AddedList{{"192.0.2.1", "opera.com", "Opera Software"},
                                     {"192.0.2.1", "regjeringen.no", "Norway"}}));
    EXPECT_TRUE(view.captions.last().contains(QStringLiteral("  - Processing Opera URLS:  [")));
}

// The third case names the file in lower case and is still found through the registered folder.
INSTANTIATE_TEST_SUITE_P(Folders, OperaFolderTest,
                         ::testing::Values(OperaFolderCase{"opt/opera", "Opera5.adr"},
                                           OperaFolderCase{"opt/opera/", "Opera5.adr"},
                                           OperaFolderCase{"opt/opera", "opera5.adr"}));

TEST_F(ImportRunTest, ARegisteredOperaFolderWithoutItsFileIsReportedByBothPasses) {
    ::fp::test::FakeFileDialogs dialogs;
    setOperaFolder(home(QStringLiteral("opt/opera")));
    // A registered folder without its file gives No without falling back to a dialog. Two reports
    // are expected, the last tagged "frmMain Opera_GetUrls".
    EXPECT_EQ(run.Run(Browser::Opera, QString()), RunOutcome::No);
    EXPECT_EQ(dialogs.opens, 0);
    EXPECT_EQ(errorReports(), 2);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Opera_GetUrls")));
    EXPECT_TRUE(sink.lookups.isEmpty());
}

// ---- Hostile bookmark files ------------------------------------------------------------

struct HostileCase {
    // Printed as the case name in test output.
    const char* title;
    // Builds the file's bytes only when the case runs, so the 10 MB payloads are not made while
    // the cases are listed.
    std::function<QByteArray()> content;
    // Chooses Browser::Netscape when true and Browser::Opera when false.
    bool netscape;
    // How many error reports the run must give.
    int reports;
    // The hosts expected to be written, in order.
    QStringList added;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.title;
}

// Every byte value from 0 to 255, repeated 4096 times: 1048576 bytes in all.
QByteArray everyByte() {
    QByteArray bytes;
    for (int round = 0; round < 4096; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

// 10 MiB, that is 10485760 bytes.
constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;

class HostileFileTest : public ImportRunTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFileTest, NeitherCrashesNorHangsAndReportsWhatFails) {
    const HostileCase& c = GetParam();
    ::fp::test::FakeFileDialogs dialogs;
    // The content is written to "<home>/bookmarks", and that path is the dialog's answer.
    dialogs.answer = QStringList{write(QStringLiteral("bookmarks"), c.content())};
    run.Run(c.netscape ? Browser::Netscape : Browser::Opera, QString());
    // On a mismatch, the last error text is printed with the failure.
    EXPECT_EQ(errorReports(), c.reports) << lastErrorText().toStdString();
    EXPECT_EQ(sink.hostsAdded(), c.added);
}

// Empty and binary files give neither sites nor reports. The Latin-1 case expects byte E9 read as
// é, so the host becomes café.com.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        HostileCase{"empty Netscape", [] { return QByteArray(); }, true, 0, {}},
        HostileCase{"empty Opera", [] { return QByteArray(); }, false, 0, {}},
        HostileCase{"binary Netscape", everyByte, true, 0, {}},
        HostileCase{"binary Opera", everyByte, false, 0, {}},
        HostileCase{"Netscape cut inside a tag",
                    [] {
                        // The second link breaks off inside its tag. One report is given, and the
                        // complete first link is kept.
                        return QByteArray("<DL><p>\n<DT><A HREF=\"http://a.com/\">A</A>\n"
                                          "<DT><A HREF=\"http://b.com/\" ADD_DA");
                    },
                    true,
                    1,
                    {"a.com"}},
        HostileCase{"Netscape whose first link is cut",
                    [] { return QByteArray("<DT><A HREF=\"http://a.com/"); },
                    true,
                    2,
                    {}},
        HostileCase{
            "Opera cut inside an entry",
            [] { return QByteArray("#URL\n\tNAME=a\n\tURL=http://a.com/\n#URL\n\tNAME=b"); },
            false,
            0,
            {"a.com"}},
        HostileCase{"Netscape link of 10 MB",
                    [] {
                        // The 10 MiB path after the host does not stop x.com from being added.
                        return "<DT><A HREF=\"http://x.com/" + QByteArray(kTenMegabytes, 'a') +
                               "\">N</A>";
                    },
                    true,
                    0,
                    {"x.com"}},
        HostileCase{"Netscape line of 10 MB full of endings",
                    [] { return "<A HREF=\"" + QByteArray(".comx").repeated(2000000); },
                    true,
                    2,
                    {}},
        HostileCase{"Opera name and URL of 10 MB",
                    [] {
                        // The name and URL are each about 10 MB. The URL is ".comx" 2000000 times,
                        // 10000000 bytes; no report is expected and nothing is added.
                        return "#URL\nNAME=" + QByteArray(kTenMegabytes, 'n') + "\nURL=http://" +
                               QByteArray(".comx").repeated(2000000) + "\n";
                    },
                    false,
                    0,
                    {}},
        HostileCase{
            "Netscape in Latin-1",
            [] { return QByteArray("<DT><A HREF=\"http://www.caf\xe9.com/\">Caf\xe9</A>\r\n"); },
            true,
            0,
            {"caf\u00e9.com"}},
        HostileCase{"Opera with NUL bytes",
                    [] {
                        // The NUL bytes sit inside the name and the host. Neither gives a report,
                        // and nothing is added.
                        static const char bytes[] = "#URL\n\tNAME=a\0b\n\tURL=http://a\0.com/\n";
                        // sizeof counts the terminating NUL, so subtracting one keeps the embedded
                        // NULs and drops only the terminator. A plain const char* constructor
                        // would stop at the first NUL.
                        return QByteArray(bytes, sizeof bytes - 1);
                    },
                    false,
                    0,
                    {}}));

TEST_F(ImportRunTest, AFolderChosenAsBookmarkFileIsReportedByBothPasses) {
    ::fp::test::FakeFileDialogs dialogs;
    // A folder given where a file is expected raises two reports, the last tagged "frmMain
    // NS_GetUrls".
    dialogs.answer = QStringList{home()};
    run.Run(Browser::Netscape, QString());
    EXPECT_EQ(errorReports(), 2);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain NS_GetUrls")));
}

TEST_F(ImportRunTest, AnUnreadableBookmarkFileIsReportedByBothPasses) {
    ::fp::test::FakeFileDialogs dialogs;
    dialogs.answer = QStringList{
        write(QStringLiteral("Bookmark.htm"), "<DT><A HREF=\"http://a.com/\">A</A>\r\n")};
    // Skipped where permissions do not bind the user, as for root.
    if (!test::makeUnreadable(dialogs.answer.first()))
        GTEST_SKIP() << "file permissions do not bind this user (root)";
    run.Run(Browser::Netscape, QString());
    EXPECT_EQ(errorReports(), 2);
    // The report carries the system's error text, and no name is looked up.
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("Permission denied")));
    EXPECT_TRUE(sink.lookups.isEmpty());
}

TEST_F(ImportRunTest, AMalformedLinkKeepsTheLinksBeforeItWithOneReport) {
    ::fp::test::FakeFileDialogs dialogs;
    // Link B lacks its closing tag. One report is given, A is kept, and reading stops there, so C
    // is not added either.
    dialogs.answer = QStringList{write(QStringLiteral("Bookmark.htm"),
                                       "<DT><A HREF=\"http://a.com/\">A</A>\r\n"
                                       "<DT><A HREF=\"http://b.com/\">B\r\n"
                                       "<DT><A HREF=\"http://c.com/\">C</A>\r\n")};
    run.Run(Browser::Netscape, QString());
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain NS_GetUrls")));
    EXPECT_EQ(sink.hostsAdded(), QStringList{"a.com"});
}

// ---- Through the hosts store -----------------------------------------------------------

TEST_F(ImportRunTest, NamesWithLineBreaksNeverAddALineToTheHostsFile) {
    ::fp::test::ScriptedNetwork network;
    // Only these two names resolve. unknown.com is looked up too but is never written.
    network.addresses.insert(QStringLiteral("www.a.com"), {192, 0, 2, 10});
    network.addresses.insert(QStringLiteral("www.b.com"), {192, 0, 2, 11});
    ::fp::test::SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts"), "");
    sites::HostsStore store;
    HostsSiteSink hosts(store);
    // This run writes through HostsSiteSink into the real store instead of the fake sink.
    ImportRun realRun(hosts, view);
    // The file name holds a line feed and a carriage return. Each becomes a space in the written
    // name, so "evil\nname\r" is written as "evil name ".
    write(QStringLiteral("Favorites/evil\nname\r.url"),
          "[InternetShortcut]\r\nURL=http://www.a.com/\r\n");
    write(QStringLiteral("Favorites/ok.url"),
          "[InternetShortcut]\r\nURL=http://www.b.com/\r\nURL=http://unknown.com/\r\n");

    realRun.Run(Browser::InternetExplorer, favorites());

    // Each line is the address, a tab, the host, a tab and '#' with the name and a fixed suffix.
    // No line break from a name ever reaches the file.
    EXPECT_EQ(::fp::test::SandboxRoot::read(sandbox.windows() + QStringLiteral("/Hosts")),
              QByteArray("192.0.2.10\ta.com\t#evil name  - Ombrel Fleetpath\n"
                         "192.0.2.11\tb.com\t#ok - Ombrel Fleetpath\n"));
    // Two sites are written: a.com and b.com. unknown.com did not resolve.
    EXPECT_EQ(store.TotalSites(), 2);
    EXPECT_EQ(network.lookups, (QStringList{"www.a.com", "www.b.com", "unknown.com"}));

    ::fp::test::FakeFileDialogs dialogs;
    // The name holds a CR and a NUL; sizeof minus one keeps the NUL in the file. Both bytes become
    // spaces, so "bad\rname\0x" is written as "bad name x".
    static const char link[] = "<DT><A HREF=\"http://www.a.com/\">bad\rname\0x</A>\r\n";
    dialogs.answer =
        QStringList{write(QStringLiteral("Bookmark.htm"), QByteArray(link, sizeof link - 1))};
    realRun.Run(Browser::Netscape, QString());
    EXPECT_TRUE(::fp::test::SandboxRoot::read(sandbox.windows() + QStringLiteral("/Hosts"))
                    .endsWith("\n192.0.2.10\ta.com\t#bad name x - Ombrel Fleetpath\n"));
    // a.com is written a second time as its own line, which brings the count to three.
    EXPECT_EQ(store.TotalSites(), 3);
}

// ---- The GO button: start, abort and end, without a window -----------------------------

class ImportPressTest : public ImportRunTest {
protected:
    // Writes the same three one-URL favorites each time it is called, replacing any earlier
    // copies.
    void threeFavorites() const {
        favorite(QStringLiteral("1.url"), "http://one.com/");
        favorite(QStringLiteral("2.url"), "http://two.com/");
        favorite(QStringLiteral("3.url"), "http://three.com/");
    }
    // Presses GO as soon as the run lets window events in: its first half second.
    void pressInTheFirstHalfSecond() {
        // A zero timer fires only once the run lets events in. It records the tab's calls up to
        // that moment, then presses GO.
        QTimer::singleShot(0, [this] {
            tabWhenPressed = view.tab;
            run.Press();
        });
    }
    // The tab's calls as a run starts and as it ends, with the closing message between.
    static QStringList started() { return {"running", "tabs off", "supported off", "Abort"}; }
    // The dialog argument is the kind of closing message, such as "done" or "info", that is
    // expected between the caption and the total.
    static QStringList ended(const char* dialog) {
        return {"idle",
                "GO",
                "supported on",
                "standard caption",
                QString::fromLatin1(dialog),
                "total sites",
                "tabs on"};
    }

    // The tab's calls as they stood when the timer pressed GO.
    QStringList tabWhenPressed;
};

TEST_F(ImportPressTest, APressRunsTheChosenBrowserAndEndsWithTheTabAtRest) {
    threeFavorites();
    bool heldMeanwhile = false;
    // Checks during a write that the window is busy and the button offers Abort.
    sink.duringWrite = [&] { heldMeanwhile = view.busyState.isBusy() && run.offersAbort(); };

    // With no file dialog answered, the press runs over the favorites, so the three files' hosts
    // are expected.
    run.Press();

    EXPECT_EQ(sink.hostsAdded(), (QStringList{"one.com", "two.com", "three.com"}));
    EXPECT_TRUE(heldMeanwhile);
    // The run opens with the started calls and closes with ended("done").
    EXPECT_EQ(view.tab, started() + ended("done"));
    EXPECT_EQ(view.adding.first(), QStringLiteral("Preparing ..."));
    // A finished run tells its message once.
    EXPECT_EQ(view.told, QStringList{QStringLiteral("All Bookmarks Have Been Processed.")});
    EXPECT_EQ(view.totals.last(), 0); // "0 Total Bookmarks" once the run is over
    EXPECT_FALSE(view.busyState.isBusy());
    EXPECT_FALSE(run.offersAbort());
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(ImportPressTest, AbortDuringAWaitRestoresTheTabAtOnceAndTheRunClosesAsCancelled) {
    threeFavorites();
    QStringList tabAfterAbort;
    // Acts only while the first site is written. The second press then aborts the run from inside
    // it.
    sink.duringWrite = [&] {
        if (sink.added.size() != 1)
            return;
        run.Press();
        tabAfterAbort = view.tab;
        // The abort sets the cancel flag and empties the found items at once.
        EXPECT_TRUE(run.CancelFlag());
        EXPECT_TRUE(run.BookmarkItems().isEmpty());
        EXPECT_TRUE(run.offersAbort()); // the button reads "Abort" until the run itself ends
        EXPECT_TRUE(view.busyState.isBusy());
        // The window stays busy until the run unwinds, but its progress caption is already
        // cleared.
        EXPECT_TRUE(view.busyState.progressCaption().isEmpty());
    };

    run.Press();

    EXPECT_EQ(tabAfterAbort,
              started() + QStringList({"idle", "supported on", "tabs on", "standard caption"}));
    EXPECT_EQ(sink.hostsAdded(), QStringList{"one.com"}); // the site being written is finished
    // Once the run unwinds, the usual end follows with an "info" message: "Cancelled At Users
    // Request.".
    EXPECT_EQ(view.tab.mid(tabAfterAbort.size()), ended("info"));
    EXPECT_EQ(view.told, QStringList{QStringLiteral("Cancelled At Users Request.")});
    EXPECT_FALSE(view.busyState.isBusy());
    EXPECT_FALSE(run.offersAbort());

    // The next press starts afresh.
    view.tab.clear();
    view.told.clear();
    run.Press();
    EXPECT_EQ(view.tab, started() + ended("done"));
    // Four hosts in all: one.com from the aborted run plus the three from this one.
    EXPECT_EQ(sink.hostsAdded().size(), 4);
}

// While the button still reads "GO", and while another run holds the window, a press starts
// nothing: the first run goes on as if it had not been pressed.
TEST_F(ImportPressTest, APressThatFindsTheWindowBusyStartsNothing) {
    // The timer is set before the press, so it fires in the run's first event round.
    threeFavorites();
    pressInTheFirstHalfSecond();

    run.Press();

    // The tab has not reached "Abort" yet, so the button still reads GO and the press is ignored.
    EXPECT_EQ(tabWhenPressed, (QStringList{"running", "tabs off", "supported off"}));
    // The first run goes on to its normal end, with three lookups and one message.
    EXPECT_EQ(view.tab, started() + ended("done"));
    EXPECT_EQ(sink.lookups.size(), 3);
    EXPECT_EQ(view.told.size(), 1);

    view.tab.clear();
    // Holds the busy state as another run would. A press then finds the window busy.
    const run::BusyState::Hold other(view.busyState);
    run.Press();
    // Nothing is logged to the tab and nothing is looked up.
    EXPECT_TRUE(view.tab.isEmpty());
    EXPECT_EQ(sink.lookups.size(), 3);
}

TEST_F(ImportPressTest, AWindowClosedDuringARunEndsItWithoutAWord) {
    // One way to close the window, with the hosts and tab calls expected after it.
    struct Case {
        const char* what;
        std::function<void()> close;
        QStringList added;
        QStringList tab;
    };
    // A window closed before the first site ends the run with nothing added and the tab cut off
    // after "supported off". A window closed during a write finishes that site, then runs the end
    // without any message.
    const Case cases[] = {
        {"in the first half second",
         [this] { QTimer::singleShot(0, [this] { view.open = false; }); },
         {},
         {"running", "tabs off", "supported off"}},
        {"while a site is written",
         [this] { sink.duringWrite = [this] { view.open = false; }; },
         {"one.com"},
         started() + QStringList{"idle", "GO", "supported on", "standard caption", "total sites",
                                 "tabs on"}},
    };
    // Clears the sink, the hook, the tab log and the messages and reopens the window, so each case
    // starts as a fresh press.
    for (const Case& c : cases) {
        sink.added.clear();
        sink.duringWrite = nullptr;
        view.tab.clear();
        view.told.clear();
        view.open = true;
        threeFavorites();
        // Installs the case's close action before the press, either as a timer or as the write
        // hook.
        c.close();

        run.Press();

        EXPECT_EQ(sink.hostsAdded(), c.added) << c.what;
        EXPECT_EQ(view.tab, c.tab) << c.what;
        // In both cases nothing is told, and the busy state is released.
        EXPECT_TRUE(view.told.isEmpty()) << c.what;
        EXPECT_FALSE(view.busyState.isBusy()) << c.what;
    }
}

} // namespace
} // namespace fp::bookmarks
