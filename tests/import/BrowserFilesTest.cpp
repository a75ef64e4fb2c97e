// Reading another program's files: only regular files, with a size limit, and for files the
// import finds by itself never through a link that leads out of the home folder.
#include "import/BrowserFiles.h"
#include "import/ChromiumBookmarks.h"
#include "import/ImportTesting.h"
#include "import/PlacesBookmarks.h"
#include "platform/RuntimeError.h"
#include "support/BrowserProfiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fp::bookmarks {
namespace {

// Adds a helper that turns a reading's failure into text the cases can compare by its start.
class BrowserFilesTest : public fp::test::ProgramFixture {
protected:
    // The home folder the Found::InHome readings are measured against.
    QString home() const { return sandbox.home(); }
    // A place beside the home folder, inside the sandbox but outside the home.
    QString outside() const { return sandbox.path() + QStringLiteral("/outside"); }

    // The failure of reading the file whole, "" when it is read.
    QString failureReading(const QString& path, Found found, qint64 limit = kMaxBrowserFileBytes) {
        // Passes the given limit through so a test can move the size boundary.
        try {
            readBrowserFile(path, found, limit);
        } catch (const RuntimeError& failure) {
            // Formatted as the failure number, one space and the description, so a case matches a
            // number by a prefix such as "75 ".
            return QString::number(failure.number()) + QLatin1Char(' ') + failure.description();
        }
        // Empty means the file was read whole without failure.
        return {};
    }
};

struct AccessCase {
    // Printed by PrintTo as the parameter's name.
    const char* title;
    // Makes what the import is to read at `path` in the sandbox; returns false to skip.
    std::function<bool(const QString& path, const QString& home, const QString& outside)> make;
    const char* inHome; // the start of the failure found by the program, "" when read
    const char* byUser; // the same, chosen by the user
};

// Lets googletest print the case by its title.
void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.title;
}

class BrowserFileAccessTest : public BrowserFilesTest,
                              public ::testing::WithParamInterface<AccessCase> {};

// Each case is read twice, once as found by the program and once as chosen by the user, each
// reading compared with its own expectation.
TEST_P(BrowserFileAccessTest, ReadsOrRefusesWithAMessageNamingThePath) {
    const AccessCase& c = GetParam();
    // Laid out as Chromium's Default profile; some cases replace the folder above it with a link.
    const QString path = home() + QStringLiteral("/.config/chromium/Default/Bookmarks");
    QDir().mkpath(home() + QStringLiteral("/.config/chromium/Default"));
    QDir().mkpath(outside());
    // A false return means the setup could not be made here, and the case is skipped instead of
    // failing.
    if (!c.make(path, home(), outside()))
        GTEST_SKIP() << "permissions do not bind this user";
    for (const auto& [found, expected] :
         {std::pair{Found::InHome, c.inHome}, std::pair{Found::ByUser, c.byUser}}) {
        const QString failure = failureReading(path, found);
        // An empty expectation means the file must be read whole, with no failure text.
        if (*expected == '\0') {
            EXPECT_EQ(failure, QString());
            continue;
        }
        // The expected prefix ends in a space, so "75 " cannot match a longer number that starts
        // with 75.
        EXPECT_TRUE(failure.startsWith(QLatin1String(expected))) << failure.toStdString();
        // Every refusal names the path asked for, not only where a link leads.
        EXPECT_TRUE(failure.contains(path)) << failure.toStdString();
    }
}

// Always returns true, so a case can chain it with && ahead of link.
bool writeFile(const QString& path) {
    fp::test::writeWithFolders(path, fp::test::kChromiumBookmarks);
    return true;
}

// Returns QFile::link's result; a link that cannot be made skips the case.
bool link(const QString& target, const QString& path) {
    return QFile::link(target, path);
}

// Links that stay in the home are read. Links out of the home, directly or through a linked
// folder, give 75 only when the program found the file and are read when the user chose it.
// Folders, pipes and devices give 75 either way, loops give 76, and a missing file or a dangling
// link gives 53.
INSTANTIATE_TEST_SUITE_P(
    Files, BrowserFileAccessTest,
    ::testing::Values(
        AccessCase{"a plain file", [](auto& path, auto&, auto&) { return writeFile(path); }, "",
                   ""},
        AccessCase{"missing", [](auto&, auto&, auto&) { return true; }, "53 ", "53 "},
        AccessCase{"a link inside the home",
                   [](auto& path, auto& home, auto&) {
                       return writeFile(home + "/sync/Bookmarks") &&
                              link(home + "/sync/Bookmarks", path);
                   },
                   "", ""},
        AccessCase{"a relative link inside the home",
                   [](auto& path, auto& home, auto&) {
                       // The relative target is resolved from the link's own folder, Default, so
                       // it reaches .config/chromium/Bookmarks.real inside the home.
                       return writeFile(home + "/.config/chromium/Bookmarks.real") &&
                              link("../Bookmarks.real", path);
                   },
                   "", ""},
        AccessCase{"a link out of the home",
                   [](auto& path, auto&, auto& outside) {
                       return writeFile(outside + "/Bookmarks") &&
                              link(outside + "/Bookmarks", path);
                   },
                   "75 ", ""},
        AccessCase{"a link to a folder that leads out of the home",
                   [](auto&, auto& home, auto& outside) {
                       // The real chromium folder is removed so that a link to the outside can
                       // take its place, putting path behind that link.
                       QDir(home + "/.config/chromium").removeRecursively();
                       return writeFile(outside + "/chromium/Default/Bookmarks") &&
                              link(outside + "/chromium", home + "/.config/chromium");
                   },
                   "75 ", ""},
        AccessCase{"a link loop",
                   [](auto& path, auto& home, auto&) {
                       // path leads to loop and loop back to path, so neither resolves to a file.
                       return link(path, home + "/loop") && link(home + "/loop", path);
                   },
                   "76 ", "76 "},
        AccessCase{"a link to itself", [](auto& path, auto&, auto&) { return link(path, path); },
                   "76 ", "76 "},
        AccessCase{"a link that leads nowhere",
                   [](auto& path, auto& home, auto&) { return link(home + "/gone", path); }, "53 ",
                   "53 "},
        AccessCase{"a folder", [](auto& path, auto&, auto&) { return QDir().mkpath(path); }, "75 ",
                   "75 "},
        AccessCase{
            "a pipe, which is never opened",
            [](auto& path, auto&, auto&) { return ::mkfifo(path.toUtf8().constData(), 0600) == 0; },
            "75 ", "75 "},
        AccessCase{"a link to a device outside the home",
                   [](auto& path, auto&, auto&) { return link("/dev/zero", path); }, "75 ",
                   "75 "}));

// The file keeps only its owner's write bit. The reading runs as an ordinary user because the
// superuser reads regardless of mode bits, and both kinds of reading give 70.
TEST_F(BrowserFilesTest, AFileTheUserMayNotReadIsRefusedAsSuch) {
    const QString path = fp::test::makeChromiumProfile(home());
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    fp::test::runAsOrdinaryUser(sandbox.path(), [&] {
        for (const Found found : {Found::InHome, Found::ByUser})
            EXPECT_TRUE(failureReading(path, found).startsWith(QLatin1String("70 ")));
    });
}

// The home itself becomes a link to real-home; files below it still count as inside the home.
TEST_F(BrowserFilesTest, AHomeReachedThroughALinkHoldsItsFiles) {
    const QString real = sandbox.path() + QStringLiteral("/real-home");
    QDir().mkpath(real);
    ASSERT_TRUE(QDir(home()).removeRecursively());
    ASSERT_TRUE(QFile::link(real, home()));
    const QString path = fp::test::makeChromiumProfile(home());
    EXPECT_EQ(failureReading(path, Found::InHome), QString());
    // A path that climbs out of the home by its "..".
    fp::test::writeWithFolders(outside() + QStringLiteral("/Bookmarks"), "{}");
    // The path starts in the home but its ".." leads to the sandbox's outside folder, so it is
    // refused with 75.
    EXPECT_TRUE(failureReading(home() + QStringLiteral("/../outside/Bookmarks"), Found::InHome)
                    .startsWith(QLatin1String("75 ")));
}

// The limit includes its own size: 1000 bytes are read under a limit of 1000 and refused under
// 999.
TEST_F(BrowserFilesTest, AFileOverTheLimitIsRefusedAndOneAtItIsRead) {
    const QString path = home() + QStringLiteral("/Bookmarks");
    fp::test::writeWithFolders(path, QByteArray(1000, ' '));
    EXPECT_EQ(failureReading(path, Found::InHome, 1000), QString());
    const QString refused = failureReading(path, Found::InHome, 999);
    EXPECT_TRUE(refused.startsWith(QLatin1String("75 "))) << refused.toStdString();
}

TEST_F(BrowserFilesTest, AHundredMegabyteBookmarksFileIsRefusedWithoutBeingRead) {
    const QString path = fp::test::makeChromiumProfile(home());
    // A sparse file: it takes no room on the disk.
    QFile file(path);
    // Resizing the empty file makes it 100 MB without writing data, and the refusal must come from
    // the size alone.
    ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
    try {
        readChromiumBookmarks(path, Found::InHome);
        FAIL() << "a file of 100 MB was read";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 75);
        // The full message is checked, with the path put in for %1.
        EXPECT_EQ(failure.description(),
                  QStringLiteral("Path/File access error: %1 is larger than 64 MB and is not read")
                      .arg(path));
    }
}

// The database sits outside the home and is reached through a link inside it.
TEST_F(BrowserFilesTest, APlacesDatabaseThroughALinkOutOfTheHomeIsRefused) {
    fp::test::makePlacesDatabase(outside() + QStringLiteral("/places.sqlite"));
    const QString path = home() + QStringLiteral("/places.sqlite");
    ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/places.sqlite"), path));
    try {
        readPlacesDatabase(path, Found::InHome);
        FAIL() << "a database out of the home was read";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 75);
    }
    // Chosen by the user, the same linked database is read and gives the fixture's eight
    // bookmarks.
    EXPECT_EQ(readPlacesDatabase(path, Found::ByUser).size(), 8);
}

// The database's write-ahead log is read by the same rules as the database itself.
struct PlacesLogCase {
    // Printed by PrintTo as the parameter's name.
    const char* title;
    // Puts something at the log's place; returns false to skip.
    std::function<bool(const QString& log, const QString& outside)> make;
};

// Lets googletest print the case by its title.
void PrintTo(const PlacesLogCase& c, std::ostream* out) {
    *out << c.title;
}

class PlacesLogTest : public BrowserFilesTest,
                      public ::testing::WithParamInterface<PlacesLogCase> {};

// The database itself is valid; only what sits at its -wal path makes the reading fail.
TEST_P(PlacesLogTest, IsRefusedAndNothingIsLeftBehind) {
    const QString path = home() + QStringLiteral("/places.sqlite");
    fp::test::makePlacesDatabase(path);
    QDir().mkpath(outside());
    // The case gets the log's path, the database's path with "-wal" appended.
    if (!GetParam().make(path + QStringLiteral("-wal"), outside()))
        GTEST_SKIP() << "cannot make " << GetParam().title;
    try {
        readPlacesDatabase(path, Found::InHome);
        FAIL() << "the database was read with " << GetParam().title;
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 75) << failure.description().toStdString();
        // The refusal names the log's path, not the database's.
        EXPECT_TRUE(failure.description().contains(path + QStringLiteral("-wal")))
            << failure.description().toStdString();
    }
    // No copy of the database or its log is left in the temporary folder after the refusal.
    EXPECT_EQ(QDir(sandbox.path() + QStringLiteral("/tmp"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Logs, PlacesLogTest,
    ::testing::Values(PlacesLogCase{"a log through a link out of the home",
                                    [](const QString& log, const QString& outside) {
                                        // 4096 bytes of 'x' stand outside the home, and the log's
                                        // place links to them.
                                        const QString target =
                                            outside + QStringLiteral("/places.sqlite-wal");
                                        fp::test::writeWithFolders(target, QByteArray(4096, 'x'));
                                        return QFile::link(target, log);
                                    }},
                      PlacesLogCase{"a pipe in the log's place",
                                    [](const QString& log, const QString&) {
                                        // A named pipe in the log's place, made with mode 0600.
                                        return ::mkfifo(log.toUtf8().constData(), 0600) == 0;
                                    }},
                      PlacesLogCase{
                          "a folder in the log's place",
                          [](const QString& log, const QString&) { return QDir().mkpath(log); }}));

} // namespace
} // namespace fp::bookmarks
