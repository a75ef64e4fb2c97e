// The bookmarks of today's browsers: Firefox's places database, the Chromium family's JSON
// document, and which profile of each is read.
#include "import/ChromiumBookmarks.h"
#include "import/ImportTesting.h"
#include "import/MozillaProfiles.h"
#include "import/PlacesBookmarks.h"
#include "platform/RuntimeError.h"
#include "support/BrowserProfiles.h"

#include <gtest/gtest.h>

namespace fp::bookmarks {

// Declared in the namespace of Bookmark so that googletest finds it by argument-dependent lookup
// when a failed expectation prints a Bookmark.
void PrintTo(const Bookmark& bookmark, std::ostream* out);

namespace {

using Bookmarks = QList<Bookmark>;
using test::failureOf;

// Builds an expected Bookmark from UTF-8 literals, the URL first and the name second, as the
// braces of the return take them.
Bookmark bm(const char* url, const char* name) {
    return {QString::fromUtf8(url), QString::fromUtf8(name)};
}

// Gives each test a sandbox whose home folder stands in for the user's, and a temporary folder
// whose contents the tests check after a reading.
class BrowserBookmarksTest : public fp::test::ProgramFixture {
protected:
    // The folder below which the tests lay out browser profiles and databases, and which
    // Found::InHome readings are measured against.
    QString home() const { return sandbox.home(); }
    // What the readings left in the program's temporary folder.
    QStringList leftovers() const {
        // Hidden and System entries are listed too, so a dot file, socket or pipe left by a
        // reading also shows up; the tests expect an empty list.
        return QDir(sandbox.path() + QStringLiteral("/tmp"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

// ---- Firefox's places database ---------------------------------------------------------

const Bookmarks kPlacesFixture = {bm("https://www.qt.io/", "Qt"),
                                  bm("https://github.com/", "GitHub"),
                                  bm("https://www.debian.org/", "Debian"),
                                  bm("https://news.bbc.co.uk/", "BBC News"),
                                  bm("https://www.heise.de/", "heise online"),
                                  bm("https://www.wikipedia.org/", "Wikipedia"),
                                  bm("http://192.168.1.1/", "Router"),
                                  bm("https://m.example.org/", "Mobile")};

// makePlacesDatabase lays out the fixture database whose eight bookmarks, in this order, are
// kPlacesFixture.
TEST_F(BrowserBookmarksTest, PlacesGivesToolbarMenuOtherMobileDepthFirstByPosition) {
    const QString places = home() + QStringLiteral("/places.sqlite");
    fp::test::makePlacesDatabase(places);
    // Separators, folders, the query and the tag's own entry are not bookmarks.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome), kPlacesFixture);
}

// A running browser holds its database locked; the import reads it all the same and leaves
// the lock alone.
struct LockCase {
    // Printed by PrintTo as the parameter's name in googletest's output.
    const char* title;
    // Run first, to set the journal and locking mode before any lock is taken.
    const char* journal;
    // Opens a transaction that takes the lock and never commits it while the reading runs.
    const char* hold;
};

// Lets googletest print the case by its title instead of its raw bytes.
void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.title;
}

class PlacesLockTest : public BrowserBookmarksTest,
                       public ::testing::WithParamInterface<LockCase> {};

// The connection `browser` lives to the end of the test, so the transaction that hold opens keeps
// its lock during readPlacesDatabase.
TEST_P(PlacesLockTest, ReadsWhileAnotherConnectionHoldsTheDatabase) {
    const QString places = home() + QStringLiteral("/places.sqlite");
    fp::test::makePlacesDatabase(places);
    fp::test::SqliteConnection browser(places);
    browser.exec(GetParam().journal);
    browser.exec(GetParam().hold);
    // In two of the cases the browser has changed every title without committing, yet the reading
    // gives the committed titles of kPlacesFixture.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome), kPlacesFixture);
    // The browser's transaction is still its own: it can write and commit.
    browser.exec("INSERT INTO moz_places VALUES (100, 'https://new.example.com/', 'New');"
                 "COMMIT;");
}

// Two cases keep the rollback journal and differ only in whether a write is under way; the third
// takes the lock in WAL mode with exclusive locking, the way the case's title says Firefox runs.
INSTANTIATE_TEST_SUITE_P(
    Locks, PlacesLockTest,
    ::testing::Values(LockCase{"an exclusive transaction", "PRAGMA journal_mode=DELETE;",
                               "BEGIN EXCLUSIVE;"},
                      LockCase{"a write under way", "PRAGMA journal_mode=DELETE;",
                               "BEGIN EXCLUSIVE; UPDATE moz_bookmarks SET title = 'changed';"},
                      LockCase{"exclusive locking of a WAL database, as Firefox does",
                               "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE;",
                               "BEGIN EXCLUSIVE; UPDATE moz_bookmarks SET title = 'changed';"}));

// What a running browser has not yet written back sits in its write-ahead log: a bookmark added
// to the mobile bookmarks, with the log never written back into the database.
constexpr char kRecentInLog[] =
    "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
    "INSERT INTO moz_places VALUES (100, 'https://recent.example.com/', 'Recent');"
    "INSERT INTO moz_bookmarks VALUES (60, 1, 100, 6, 1, 'Recent', 'bm60');";

// The log's bookmark sits in the mobile bookmarks, which the fixture's order puts last, so it is
// appended after the fixture's own "Mobile".
Bookmarks withRecent() {
    Bookmarks bookmarks = kPlacesFixture;
    bookmarks.append(bm("https://recent.example.com/", "Recent"));
    return bookmarks;
}

// The browser works on a database under written/, and the reading gets copies of that database and
// its log taken while the log still holds the insert.
TEST_F(BrowserBookmarksTest, PlacesCountsWhatOnlyTheLogHoldsAndLeavesTheFilesAsTheyWere) {
    const QString written = home() + QStringLiteral("/written/places.sqlite");
    fp::test::makePlacesDatabase(written);
    const QString places = home() + QStringLiteral("/places.sqlite");
    const QString log = places + QStringLiteral("-wal");
    {
        // kRecentInLog switches to WAL and turns automatic checkpoints off, so its inserts stay in
        // written/places.sqlite-wal and the database file lacks them.
        fp::test::SqliteConnection browser(written);
        browser.exec(kRecentInLog);
        // Set aside while the browser still holds them, so the log is not written back.
        ASSERT_TRUE(QFile::copy(written, places));
        ASSERT_TRUE(QFile::copy(written + QStringLiteral("-wal"), log));
    }
    // Without a log of some size the test would show nothing about reading from the log.
    ASSERT_GT(QFileInfo(log).size(), 0);
    // Byte snapshots of both files, compared after the reading to show it neither checkpointed the
    // log into the database nor changed the log.
    const QByteArray databaseBefore = fp::test::SandboxRoot::read(places);
    const QByteArray logBefore = fp::test::SandboxRoot::read(log);

    // The recent bookmark exists only in the copied log, so finding it shows the log was read
    // together with the database.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome), withRecent());

    EXPECT_EQ(fp::test::SandboxRoot::read(places), databaseBefore);
    EXPECT_EQ(fp::test::SandboxRoot::read(log), logBefore);
    // No shared-memory file appears beside the copy, so the reading left no index file of its own
    // next to the database.
    EXPECT_FALSE(QFile::exists(places + QStringLiteral("-shm")));
    EXPECT_EQ(leftovers(), QStringList());
    // Nothing of the reading holds the files: another program writes to them at once.
    fp::test::SqliteConnection browser(places);
    browser.exec("PRAGMA busy_timeout=0; INSERT INTO moz_places VALUES (101, "
                 "'https://later.example.com/', 'Later');");
}

// Unlike the previous test, the browser's connection stays open with the log never checkpointed,
// as it is while the browser runs.
TEST_F(BrowserBookmarksTest, PlacesOfARunningBrowserCountWhatItHasNotWrittenBack) {
    const QString places = home() + QStringLiteral("/places.sqlite");
    fp::test::makePlacesDatabase(places);
    fp::test::SqliteConnection browser(places);
    browser.exec(kRecentInLog);
    // The recent bookmark is read from the live log next to the database, and nothing is left in
    // the temporary folder.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome), withRecent());
    EXPECT_EQ(leftovers(), QStringList());
    // Taking an exclusive lock with no wait shows the reading holds no lock on the database or its
    // log afterwards.
    browser.exec("PRAGMA busy_timeout=0; BEGIN EXCLUSIVE; INSERT INTO moz_places VALUES (101, "
                 "'https://later.example.com/', 'Later'); COMMIT;");
}

// Databases that are not what they claim: each is refused with a message naming it.
struct DamagedPlacesCase {
    // Printed by PrintTo as the parameter's name.
    const char* title;
    // Receives the bytes of a valid places database and returns the bytes written in its place.
    std::function<QByteArray(const QByteArray& valid)> content;
};

void PrintTo(const DamagedPlacesCase& c, std::ostream* out) {
    *out << c.title;
}

class DamagedPlacesTest : public BrowserBookmarksTest,
                          public ::testing::WithParamInterface<DamagedPlacesCase> {};

// The valid database is made under another name, so each case can derive its damaged bytes from a
// real one.
TEST_P(DamagedPlacesTest, IsRefusedWithAMessageNamingTheFile) {
    const QString valid = home() + QStringLiteral("/valid.sqlite");
    fp::test::makePlacesDatabase(valid);
    const QString places = home() + QStringLiteral("/places.sqlite");
    fp::test::SandboxRoot::write(places, GetParam().content(fp::test::SandboxRoot::read(valid)));
    const auto [number, description] =
        failureOf([&] { readPlacesDatabase(places, Found::InHome); });
    // Each damaged form gives failure number 321; the description is printed when the number
    // differs.
    EXPECT_EQ(number, 321) << description.toStdString();
    EXPECT_TRUE(description.contains(places)) << description.toStdString();
    // A refused database leaves no temporary copy behind.
    EXPECT_EQ(leftovers(), QStringList());
}

// Cases: no bytes at all; only the first 4096 bytes; 60 bytes, fewer than SQLite's 100-byte
// header; 8192 bytes of 'x' with no database header; and the bytes of an HTML bookmark export.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPlacesTest,
    ::testing::Values(DamagedPlacesCase{"empty", [](const QByteArray&) { return QByteArray(); }},
                      DamagedPlacesCase{"truncated to its first page",
                                        [](const QByteArray& valid) { return valid.left(4096); }},
                      DamagedPlacesCase{"truncated inside its header",
                                        [](const QByteArray& valid) { return valid.left(60); }},
                      DamagedPlacesCase{"not a database",
                                        [](const QByteArray&) { return QByteArray(8192, 'x'); }},
                      DamagedPlacesCase{"a database of other tables", [](const QByteArray&) {
                                            // Writes the bytes of the test data file
                                            // firefox-export.html where the database should be.
                                            return fp::test::SandboxRoot::read(
                                                test::bookmarkData("firefox-export.html"));
                                        }}));

// The columns of moz_bookmarks are, in order, id, type, place, parent folder, position, title and
// guid, as the inserts use them.
TEST_F(BrowserBookmarksTest, PlacesWithFoldersInsideOneAnotherEnds) {
    const QString places = home() + QStringLiteral("/places.sqlite");
    // Folders 3 and 4 hold each other, out of every root's reach; the toolbar and folder 10
    // hold each other.
    fp::test::makePlacesDatabase(
        places, "INSERT INTO moz_places VALUES (1, 'https://a.com/', 'A');"
                "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
                " (3, 2, NULL, 4, 0, 'loop', 'f3'), (4, 2, NULL, 3, 0, 'loop', 'f4'),"
                " (5, 1, 1, 3, 1, 'unreachable', 'b5'), (6, 2, NULL, 2, 0, 'in', 'f6'),"
                " (7, 2, NULL, 6, 0, 'deeper', 'f7'), (8, 1, 1, 7, 0, 'A', 'b8'),"
                " (9, 2, NULL, 10, 0, 'toolbar', 'toolbar_____'),"
                " (10, 2, NULL, 9, 0, 'holds the toolbar', 'f10'),"
                " (11, 1, 1, 10, 1, 'T', 'b11');");
    // T is bookmark 11 in folder 10, reached from the toolbar; A is bookmark 8 in folder 7, inside
    // folder 6 of the menu. Both point at place 1 yet keep their own titles. T comes first and
    // only once, so the toolbar–10 cycle ends, and bookmark 5, reachable only through folders 3
    // and 4, is never given.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome),
              (Bookmarks{bm("https://a.com/", "T"), bm("https://a.com/", "A")}));
}

// ---- The Chromium family's JSON document -----------------------------------------------

const Bookmarks kChromiumFixture = {bm("https://github.com/", "GitHub"),
                                    bm("https://doc.qt.io/qt-6/linux.html", "Qt for Linux"),
                                    bm("https://en.cppreference.com/w/", "cppreference"),
                                    bm("https://www.debian.org/", "Debian"),
                                    bm("https://www.spiegel.de/", "DER SPIEGEL"),
                                    bm("http://192.168.1.1/", "Router"),
                                    bm("https://m.example.org/", "Mobile")};

// One parsed document: its title for output, the JSON bytes, and the bookmarks it must give in
// order.
struct DocumentCase {
    const char* title;
    const char* json;
    Bookmarks expected;
};

// Lets googletest print the case by its title.
void PrintTo(const DocumentCase& c, std::ostream* out) {
    *out << c.title;
}

// Needs no sandbox: chromiumBookmarks parses bytes held in memory and uses its second argument
// only to name the document in failures.
class ChromiumDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ChromiumDocumentTest, GivesTheBookmarksInTheOrderShown) {
    // Order counts: QList equality compares element by element.
    EXPECT_EQ(chromiumBookmarks(GetParam().json, QStringLiteral("Bookmarks")), GetParam().expected);
}

// Roots are walked as bookmark_bar, other, synced, whatever their order in the file, and other
// roots such as trash are skipped. Only entries whose type is the string "url" with a string url
// become bookmarks; a name that is missing or not a string reads as "". A folder's children are
// walked only when its type is "folder" and children is a list, wherever type sits among its keys.
// "roots" counts only at the top of the document, and a document without roots, or one that is an
// array, gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Documents, ChromiumDocumentTest,
    ::testing::Values(
        DocumentCase{"three roots with nested folders", fp::test::kChromiumBookmarks,
                     kChromiumFixture},
        DocumentCase{"the roots in any order of the file",
                     R"({"roots": {"synced": {"children": [{"type": "url", "name": "s",
                         "url": "http://s.de/"}]}, "other": {"children": [{"type": "url",
                         "name": "o", "url": "http://o.de/"}]}, "bookmark_bar": {"children":
                         [{"type": "url", "name": "b", "url": "http://b.de/"}]}}})",
                     {bm("http://b.de/", "b"), bm("http://o.de/", "o"), bm("http://s.de/", "s")}},
        DocumentCase{"other roots and kinds are left out",
                     R"({"roots": {"trash": {"children": [{"type": "url", "url": "http://t.de/"}]},
                         "other": {"children": [{"type": "url"}, {"type": "url", "url": 5},
                         {"type": "separator", "url": "http://sep.de/"}, {"url": "http://x.de/"},
                         {"type": "url", "url": "http://kept.de/"}, 7, null]}}})",
                     {bm("http://kept.de/", "")}},
        DocumentCase{
            "only a folder's children count, whichever key comes first",
            R"({"roots": {"other": {"children": [
                         {"children": [{"type": "url", "url": "http://inner.de/"}],
                          "type": "url", "url": "http://outer.de/", "name": "outer"},
                         {"children": [{"type": "url", "url": "http://untyped.de/"}]},
                         {"type": "folder", "children": {"a": {"type": "url",
                          "url": "http://not-a-list.de/"}}},
                         {"name": "last", "children": [{"type": "url", "url": "http://a.de/"},
                          {"type": "folder", "children": [{"url": "http://b.de/",
                          "type": "url"}]}], "type": "folder"}]}}})",
            {bm("http://outer.de/", "outer"), bm("http://a.de/", ""), bm("http://b.de/", "")}},
        DocumentCase{"a field that is no string reads empty",
                     R"({"roots": {"other": {"children": [
                         {"type": "url", "url": {"x": "http://object.de/"}},
                         {"type": "url", "url": ["http://list.de/"]},
                         {"type": "url", "url": "http://named.de/", "name": ["a", "b"]},
                         {"type": ["url"], "url": "http://untyped.de/"}]}}})",
                     {bm("http://named.de/", "")}},
        DocumentCase{"a root only at the top of the document",
                     R"({"other": {"roots": {"other": {"children": [{"type": "url",
                         "url": "http://deep.de/"}]}}}, "roots": {"synced": {"children": [
                         {"type": "url", "url": "http://top.de/"}]}}})",
                     {bm("http://top.de/", "")}},
        DocumentCase{"a document without roots", R"({"version": 1})", {}},
        DocumentCase{"an array", "[1, 2, 3]", {}}));

// The failing inputs are half of a valid document, a document with a syntax error, and no bytes at
// all, which unlike {"version": 1} is refused rather than read as empty.
TEST(ChromiumDamagedTest, ADamagedDocumentIsRefusedWithAMessageNamingIt) {
    QByteArray cut = fp::test::kChromiumBookmarks;
    // Halving the fixture leaves objects and lists unclosed, so the parse fails instead of giving
    // fewer bookmarks.
    cut.truncate(cut.size() / 2);
    for (const QByteArray& damaged : {cut, QByteArray("{\"roots\": {,}}"), QByteArray()}) {
        const auto [number, description] =
            failureOf([&] { chromiumBookmarks(damaged, QStringLiteral("/home/u/Bookmarks")); });
        // Every damaged form gives failure number 321, and its description names the path given as
        // the second argument.
        EXPECT_EQ(number, 321) << damaged.toStdString();
        EXPECT_TRUE(description.contains(QLatin1String("/home/u/Bookmarks")));
    }
}

// Each folder adds two levels of JSON nesting, so 500 folders nest the bookmark about 1000 levels
// deep; a recursive walk would use one stack frame per folder.
TEST(ChromiumDeepTest, DeepFoldersAreWalkedWithoutRecursion) {
    // As deep as the JSON parser takes (a folder is two levels: its object and its list of
    // children): the walk keeps its own stack.
    constexpr int kDepth = 500;
    // Opens the outer object and roots; bookmark_bar's value is the outermost folder.
    QByteArray json = R"({"roots": {"bookmark_bar": )";
    // Each round opens a folder object and its children list.
    for (int i = 0; i < kDepth; ++i)
        json += R"({"type": "folder", "children": [)";
    json += R"({"type": "url", "name": "deep", "url": "http://deep.de/"})";
    // Each "]}" closes one children list and then its folder object, matching one opening round.
    for (int i = 0; i < kDepth; ++i)
        json += "]}";
    // Closes roots and then the outer object.
    json += "}}";
    EXPECT_EQ(chromiumBookmarks(json, QStringLiteral("Bookmarks")),
              Bookmarks{bm("http://deep.de/", "deep")});
}

// One Local State document and the profile folder name that lastUsedProfile must give for it.
struct LocalStateCase {
    const char* json;
    const char* profile;
};

class LastUsedProfileTest : public ::testing::TestWithParam<LocalStateCase> {};

TEST_P(LastUsedProfileTest, IsAFolderOfItsOwnOrTheDefault) {
    // lastUsedProfile takes the Local State bytes and gives a profile folder name.
    EXPECT_EQ(lastUsedProfile(GetParam().json), QString::fromUtf8(GetParam().profile));
}

// profile.last_used is kept only when it is a string naming one folder; a missing key, an empty
// string, "..", a path with slashes, an absolute path, a number, damaged JSON and an empty
// document all give "Default".
INSTANTIATE_TEST_SUITE_P(
    LocalStates, LastUsedProfileTest,
    ::testing::Values(LocalStateCase{R"({"profile": {"last_used": "Profile 1"}})", "Profile 1"},
                      LocalStateCase{R"({"profile": {"info_cache": {}}})", "Default"},
                      LocalStateCase{R"({"profile": {"last_used": ""}})", "Default"},
                      LocalStateCase{R"({"profile": {"last_used": ".."}})", "Default"},
                      LocalStateCase{R"({"profile": {"last_used": "../../.ssh"}})", "Default"},
                      LocalStateCase{R"({"profile": {"last_used": "/etc"}})", "Default"},
                      LocalStateCase{R"({"profile": {"last_used": 3}})", "Default"},
                      LocalStateCase{"{damaged", "Default"}, LocalStateCase{"", "Default"}));

// ---- Which profile: profiles.ini -------------------------------------------------------

struct ProfilesCase {
    // Printed by PrintTo as the parameter's name.
    const char* title;
    const char* ini;
    // The "/p" is the base folder passed as defaultProfileFolder's second argument.
    const char* folder; // relative to /p, or absolute; "" for none
};

// Lets googletest print the case by its title.
void PrintTo(const ProfilesCase& c, std::ostream* out) {
    *out << c.title;
}

class ProfilesIniTest : public ::testing::TestWithParam<ProfilesCase> {};

// Compares the folder that defaultProfileFolder finds in the ini text, read against the base
// folder /p.
TEST_P(ProfilesIniTest, NamesTheDefaultProfile) {
    const QString folder = QString::fromUtf8(GetParam().folder);
    // A relative expectation gets the base prefixed, so "b.two" becomes "/p/b.two"; absolute and
    // empty expectations stand as written.
    const QString expected =
        folder.isEmpty() || folder.startsWith(QLatin1Char('/')) ? folder : "/p/" + folder;
    EXPECT_EQ(defaultProfileFolder(GetParam().ini, QStringLiteral("/p")), expected);
}

// An [Install...] section's Default wins over Default=1, and the first such section wins over
// later ones. Default=1 picks among profiles, and a single profile is picked without it; two
// profiles without a default, or none at all, give "". IsRelative=0 keeps an absolute path, but a
// relative path is still read against /p. Blanks and CR LF around keys and values are trimmed, and
// Default=1 counts only in a profile section.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfilesIniTest,
    ::testing::Values(
        ProfilesCase{"the install section wins over Default=1", fp::test::kProfilesIni,
                     "Profiles/wxyz5678.default-release"},
        ProfilesCase{"the profile marked default",
                     "[Profile0]\nPath=a.one\n[Profile1]\nPath=b.two\nDefault=1\n", "b.two"},
        ProfilesCase{"the only profile", "[General]\nVersion=2\n[Profile0]\nPath=only\n", "only"},
        ProfilesCase{"two profiles and no default", "[Profile0]\nPath=a\n[Profile1]\nPath=b\n", ""},
        ProfilesCase{"no profile", "[General]\nStartWithLastProfile=1\n", ""},
        ProfilesCase{"an absolute profile",
                     "[Profile0]\nIsRelative=0\nPath=/data/ff/main\nDefault=1\n", "/data/ff/main"},
        ProfilesCase{"a profile marked absolute whose path is not",
                     "[Profile0]\nIsRelative=0\nPath=Profiles/x.default\n", "Profiles/x.default"},
        ProfilesCase{"an install section naming an absolute profile",
                     "[Install1]\nDefault=/data/ff/x\n[Profile0]\nIsRelative=0\n"
                     "Path=/data/ff/x\n[Profile1]\nPath=y\nDefault=1\n",
                     "/data/ff/x"},
        ProfilesCase{"the first install section",
                     "[InstallA]\nDefault=first\n[InstallB]\nDefault=second\n", "first"},
        ProfilesCase{"blanks and CR LF around keys and values",
                     "[Profile0]\r\n  Path = spaced.default \r\n", "spaced.default"},
        ProfilesCase{"Default=1 of a section other than a profile",
                     "[General]\nDefault=1\nPath=no\n[Profile0]\nPath=a\n[Profile1]\nPath=b\n",
                     ""}));

// ---- Finding the browsers below the home folder ----------------------------------------

TEST_F(BrowserBookmarksTest, FindsTheDefaultFirefoxProfilesDatabase) {
    // An empty home has no profile to find, which gives an empty string.
    EXPECT_EQ(findPlacesDatabase(), QString());
    // makeFirefoxProfile returns the path of the places.sqlite it makes.
    const QString places = fp::test::makeFirefoxProfile(home());
    EXPECT_EQ(findPlacesDatabase(), places);
    // The database found is the fixture's, read as one found in the home.
    EXPECT_EQ(readPlacesDatabase(places, Found::InHome), kPlacesFixture);
}

TEST_F(BrowserBookmarksTest, FindsTheNextMozillaBrowserWhenTheFirstHasNoDatabase) {
    // The first browser's only profile names the folder "gone", where no database exists.
    fp::test::writeWithFolders(home() + QStringLiteral("/.mozilla/firefox/profiles.ini"),
                               "[Profile0]\nPath=gone\n");
    // The Snap's profiles.ini has two profiles and no default, so it names no profile at all.
    fp::test::writeWithFolders(home() + QStringLiteral("/snap/firefox/common/.mozilla/firefox/"
                                                       "profiles.ini"),
                               "[Profile0]\nPath=a\n[Profile1]\nPath=b\n");
    // SeaMonkey's profile is the first of the three with a database, so it is the one found.
    const QString places =
        fp::test::makeFirefoxProfile(home(), QStringLiteral(".mozilla/seamonkey"));
    EXPECT_EQ(findPlacesDatabase(), places);
}

// Today's Firefox makes a new user's profiles under ~/.config, and keeps to the folder of old
// while that exists.
struct ProfilesPlaceCase {
    const char* title;
    // With madeFolder, these decide which profile folder is looked in.
    QList<const char*> profiles; // folders below the home that hold a Firefox profile
    const char* madeFolder;      // a folder that exists without profiles, or nullptr
    const char* found;           // the profiles whose places.sqlite is read, or "" for none
};

void PrintTo(const ProfilesPlaceCase& c, std::ostream* out) {
    *out << c.title;
}

class ProfilesPlaceTest : public BrowserBookmarksTest,
                          public ::testing::WithParamInterface<ProfilesPlaceCase> {};

// Makes every listed profile, then expects the path of the one named by found, or an empty path
// when none is named.
TEST_P(ProfilesPlaceTest, IsWhereTheBrowserItselfKeepsThem) {
    QString expected;
    for (const char* folder : GetParam().profiles) {
        const QString places = fp::test::makeFirefoxProfile(home(), QString::fromUtf8(folder));
        // qstrcmp compares the texts, so found matches only a folder spelled the same; with found
        // "" none matches and expected stays empty.
        if (qstrcmp(folder, GetParam().found) == 0)
            expected = places;
    }
    // Makes a folder with no profile in it, to show that such a folder's existing alone decides
    // where profiles are looked for.
    if (GetParam().madeFolder)
        QDir().mkpath(home() + QLatin1Char('/') + QString::fromUtf8(GetParam().madeFolder));
    EXPECT_EQ(findPlacesDatabase(), expected);
}

// .config/mozilla/firefox is used alone, but .mozilla/firefox takes over while it exists, even
// empty, which then gives nothing. The Flatpak keeps its profiles under
// .var/app/org.mozilla.firefox/config, the Snap's come before the Flatpak's, and LibreWolf's sit
// under .config/librewolf.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProfilesPlaceTest,
    ::testing::Values(ProfilesPlaceCase{"a new user's, under .config",
                                        {".config/mozilla/firefox"},
                                        nullptr,
                                        ".config/mozilla/firefox"},
                      ProfilesPlaceCase{"the folder of old while it exists",
                                        {".config/mozilla/firefox", ".mozilla/firefox"},
                                        nullptr,
                                        ".mozilla/firefox"},
                      ProfilesPlaceCase{"the folder of old even when it holds no profiles yet",
                                        {".config/mozilla/firefox"},
                                        ".mozilla/firefox",
                                        ""},
                      ProfilesPlaceCase{"the Flatpak's under its config folder",
                                        {".var/app/org.mozilla.firefox/config/mozilla/firefox"},
                                        nullptr,
                                        ".var/app/org.mozilla.firefox/config/mozilla/firefox"},
                      ProfilesPlaceCase{"the Snap's before the Flatpak's",
                                        {".var/app/org.mozilla.firefox/config/mozilla/firefox",
                                         "snap/firefox/common/.mozilla/firefox"},
                                        nullptr,
                                        "snap/firefox/common/.mozilla/firefox"},
                      ProfilesPlaceCase{"LibreWolf's under .config",
                                        {".config/librewolf/librewolf"},
                                        nullptr,
                                        ".config/librewolf/librewolf"}));

TEST_F(BrowserBookmarksTest, FindsEveryChromiumBrowsersProfileInTheTablesOrder) {
    // With nothing in the home no browser's bookmarks are found.
    EXPECT_TRUE(findChromiumBookmarkFiles().isEmpty());
    // Brave's bookmarks sit in Profile 2, which its Local State names as last used.
    const QString brave = fp::test::makeChromiumProfile(
        home(), QStringLiteral(".config/BraveSoftware/Brave-Browser"), QStringLiteral("Profile 2"));
    fp::test::writeWithFolders(home() + QStringLiteral("/.config/BraveSoftware/Brave-Browser/"
                                                       "Local State"),
                               R"({"profile": {"last_used": "Profile 2"}})");
    // Made with the helper's default folder and profile, this is Chromium's own bookmarks file.
    const QString chromium = fp::test::makeChromiumProfile(home());
    // Installed, never used: a settings folder without bookmarks.
    QDir().mkpath(home() + QStringLiteral("/.config/vivaldi/Default"));
    // The last used profile has been removed since: the default one is read.
    const QString chrome =
        fp::test::makeChromiumProfile(home(), QStringLiteral(".config/google-chrome"));
    fp::test::writeWithFolders(home() + QStringLiteral("/.config/google-chrome/Local State"),
                               R"({"profile": {"last_used": "Profile 9"}})");
    // The files come in the lookup table's order, Chrome, Chromium, Brave, not in the order this
    // test made them.
    EXPECT_EQ(findChromiumBookmarkFiles(), (QStringList{chrome, chromium, brave}));
}

TEST_F(BrowserBookmarksTest, FindsOperasOwnBookmarksFile) {
    // Before the file exists there is nothing to find.
    EXPECT_EQ(findOperaBookmarkFile(), QString());
    // kOperaBookmarks is a path relative to the home folder.
    const QString opera = home() + QLatin1Char('/') + QString::fromLatin1(kOperaBookmarks);
    fp::test::writeWithFolders(opera, fp::test::kChromiumBookmarks);
    EXPECT_EQ(findOperaBookmarkFile(), opera);
    // Opera's file holds the same JSON as the Chromium family's, so readChromiumBookmarks gives
    // the same fixture bookmarks.
    EXPECT_EQ(readChromiumBookmarks(opera, Found::InHome), kChromiumFixture);
}

} // namespace
} // namespace fp::bookmarks
