// Browser stores made to hang the reader or to exhaust the machine: each is refused within its
// bounds, the message naming the file and saying why; a reading under way can be stopped.
#include "import/ChromiumBookmarks.h"
#include "import/ImportTesting.h"
#include "import/PlacesBookmarks.h"
#include "platform/Database.h"
#include "support/BrowserProfiles.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

namespace fp::bookmarks {
namespace {

using namespace std::chrono_literals;
using test::failureOf;

// Puts each store directly in the sandbox home, matching the Found::InHome the readers are given.
class HostileStoresTest : public fp::test::ProgramFixture {
protected:
    QString file(const char* name) const {
        return sandbox.home() + QLatin1Char('/') + QLatin1String(name);
    }
};

// ---- Places databases ------------------------------------------------------------------

// A table the reader needs is something else under the table's name.
struct SchemaCase {
    const char* title;
    std::string schema;
    const char* reason;
};

void PrintTo(const SchemaCase& c, std::ostream* out) {
    *out << c.title;
}

class HostileSchemaTest : public HostileStoresTest,
                          public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(HostileSchemaTest, IsRefusedAtOnceAsNoPlacesDatabase) {
    const QString places = file("places.sqlite");
    fp::test::makeDatabase(places, GetParam().schema.c_str());
    const auto [number, description] =
        failureOf([&] { readPlacesDatabase(places, Found::InHome); });
    EXPECT_EQ(number, 321) << description.toStdString();
    EXPECT_EQ(description, QStringLiteral("Invalid file format: %1 is not a places database (%2)")
                               .arg(places, QLatin1String(GetParam().reason)));
}

// Enough moz_bookmarks for the reader: a row titled 'menu' with id 2 and one row under it whose fk
// 5 points into moz_places; alone it lacks moz_places, and with the endless view moz_places is the
// only bad table.
constexpr char kBookmarksTable[] =
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent "
    "INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);"
    "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
    " (3, 1, 5, 2, 0, 'A', 'b3');";

INSTANTIATE_TEST_SUITE_P(
    Stores, HostileSchemaTest,
    ::testing::Values(
        SchemaCase{"moz_bookmarks a view over a query without end", fp::test::kEndlessBookmarksView,
                   "moz_bookmarks is a view, not a table"},
        SchemaCase{"moz_places a view over a query without end",
                   (std::string(kBookmarksTable) +
                    "CREATE VIEW moz_places AS WITH RECURSIVE n(id) AS (SELECT 10 UNION ALL "
                    "SELECT id + 1 FROM n) SELECT id, 'http://a.com/' AS url, NULL AS title "
                    "FROM n;"),
                   "moz_places is a view, not a table"},
        SchemaCase{"moz_bookmarks a virtual table",
                   "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                   "LONGVARCHAR);"
                   "CREATE VIRTUAL TABLE moz_bookmarks USING fts4(id, type, fk, parent, "
                   "position, title, guid);",
                   "moz_bookmarks is a virtual table, not a table"},
        SchemaCase{"no moz_places", kBookmarksTable, "it has no table moz_places"}));

// More entries than the bound: refused before they are kept, however they come.
struct EntriesCase {
    const char* title;
    const char* content; // null: the places fixture, 20 entries
    qint64 bound;
    bool refused;
};

void PrintTo(const EntriesCase& c, std::ostream* out) {
    *out << c.title;
}

class EntriesBoundTest : public HostileStoresTest,
                         public ::testing::WithParamInterface<EntriesCase> {};

TEST_P(EntriesBoundTest, RefusesAStoreOverTheBound) {
    const EntriesCase& c = GetParam();
    const QString places = file("places.sqlite");
    if (c.content)
        fp::test::makeDatabase(places, c.content);
    else
        fp::test::makePlacesDatabase(places);
    const auto [number, description] = failureOf([&] {
        readPlacesDatabase(places, Found::InHome, PlacesBounds{c.bound, 10s});
    });
    if (!c.refused) {
        // A read that succeeds gives number 0 from failureOf.
        EXPECT_EQ(number, 0) << description.toStdString();
        return;
    }
    EXPECT_EQ(number, 75);
    EXPECT_EQ(description,
              QStringLiteral("Path/File access error: %1 holds more than %2 bookmark entries and "
                             "is not read")
                  .arg(places)
                  .arg(c.bound));
}

// The fixture holds 20 entries, so the bound admits exactly that many: 19 refuses, 20 reads. In
// the third case moz_places repeats id 1 ten times and two bookmarks point at it, giving 2 × 10 =
// 20 joined rows for 2 bookmarks, over the bound of 5.
INSTANTIATE_TEST_SUITE_P(
    Stores, EntriesBoundTest,
    ::testing::Values(
        EntriesCase{"one entry more than the bound", nullptr, 19, true},
        EntriesCase{"as many as the bound", nullptr, 20, false},
        EntriesCase{"ids of moz_places repeated, so that rows outnumber entries",
                    "CREATE TABLE moz_places (id INTEGER, url LONGVARCHAR, title LONGVARCHAR);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)"
                    " INSERT INTO moz_places SELECT 1, 'http://a.com/', 'A' FROM n;"
                    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk "
                    "INTEGER, parent INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);"
                    "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
                    " (3, 1, 1, 2, 0, 'A', 'b3'), (4, 1, 1, 2, 1, 'A', 'b4');",
                    5, true}));

// The bounds of the database reader itself, on queries that would never end.
constexpr char kEndlessCount[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                 "n) SELECT count(*) FROM n";
// Yields rows without end, unlike kEndlessCount, which never yields even one.
constexpr char kEndlessRows[] =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n";

TEST_F(HostileStoresTest, AStatementStillRunningWhenTheTimeIsUpFails) {
    const QString places = file("places.sqlite");
    fp::test::makePlacesDatabase(places);
    // The third argument bounds the statement's time; the count gives no row until the recursion
    // ends, so only the 50 ms bound can stop it.
    platform::database::ReadOnlyDatabase database(places, {}, 50ms);
    const auto [number, description] =
        failureOf([&] { database.query(kEndlessCount, [](const auto&) { return true; }); });
    EXPECT_EQ(number, 75);
    EXPECT_EQ(description,
              QStringLiteral("Path/File access error: %1 takes longer than 50 ms to read and is "
                             "not read")
                  .arg(places));
}

TEST_F(HostileStoresTest, AStopEndsAStatementUnderWay) {
    const QString places = file("places.sqlite");
    fp::test::makePlacesDatabase(places);
    // The main thread waits on the latch until the first row arrives, so the stop is requested
    // while the statement is under way, not before it starts.
    std::latch rowsCome(1);
    qint64 rows = 0;
    std::jthread reader([&](std::stop_token stop) {
        // An hour's bound leaves the stop token as the only thing that can end the endless query.
        platform::database::ReadOnlyDatabase database(places, {}, 1h, std::move(stop));
        database.query(kEndlessRows, [&](const auto&) {
            if (++rows == 1)
                rowsCome.count_down();
            return true;
        });
    });
    rowsCome.wait();
    reader.request_stop();
    reader.join(); // ends: a statement that would never end was stopped
    // rows is written by the reader thread and read only after join, which orders the two.
    EXPECT_GE(rows, 1);
}

TEST_F(HostileStoresTest, AStatementNeedingMoreMemoryThanSqliteMayHaveFails) {
    const QString places = file("places.sqlite");
    fp::test::makePlacesDatabase(places);
    platform::database::ReadOnlyDatabase database(places, {}, 10s);
    const auto [number, description] = failureOf([&] {
        // Asks SQLite's printf for a text of 100,000,000 characters, more than the 64 MB the
        // message names, so the statement fails instead of finishing.
        database.query("SELECT length(printf('%.*c', 100000000, 'x'))",
                       [](const auto&) { return true; });
    });
    EXPECT_EQ(number, 7);
    EXPECT_EQ(description, QStringLiteral("Out of memory: %1 needs more than 64 MB of memory to "
                                          "read and is not read")
                               .arg(places));
}

// ---- Chromium documents ----------------------------------------------------------------

TEST_F(HostileStoresTest, AChromiumFileIsReadInPiecesAsTheDocumentIs) {
    // Far more than one piece of the reader, so that tokens straddle the pieces' ends.
    const QByteArray document = fp::test::chromiumDocument(3000);
    // 8 × 64 × 1024 = 524,288 bytes; the 3000-entry document must exceed it.
    ASSERT_GT(document.size(), 8 * 64 * 1024);
    const QString bookmarks = file("Bookmarks");
    fp::test::writeWithFolders(bookmarks, document);
    const QList<Bookmark> read = readChromiumBookmarks(bookmarks, Found::InHome);
    ASSERT_EQ(read.size(), 3000);
    // Reading the file piece by piece must give exactly what parsing the same bytes in memory
    // gives.
    EXPECT_EQ(read, chromiumBookmarks(document, bookmarks));
    EXPECT_EQ(read.last(), (Bookmark{QStringLiteral("https://www.site2999.example.com/path/"
                                                    "page.html?ref=bookmarks"),
                                     QStringLiteral("Site 2999 - a page with a title")}));
}

TEST_F(HostileStoresTest, AChromiumFileDamagedFarIntoItNamesTheByte) {
    QByteArray document = fp::test::chromiumDocument(3000);
    // The blank before the second root, far beyond the first piece.
    const qsizetype cut = document.indexOf(R"("other")") - 1;
    document[cut] = '#';
    const QString bookmarks = file("Bookmarks");
    fp::test::writeWithFolders(bookmarks, document);
    const auto [number, description] =
        failureOf([&] { readChromiumBookmarks(bookmarks, Found::InHome); });
    EXPECT_EQ(number, 321);
    EXPECT_EQ(description,
              QStringLiteral("Invalid file format: %1 is damaged (not valid JSON at byte %2)")
                  .arg(bookmarks)
                  .arg(cut + 1));
}

TEST_F(HostileStoresTest, AChromiumDocumentNestedBeyondTheBoundIsRefusedAsDamaged) {
    // 1,100 levels, 76 past the bound of 1024; the bytes are parsed from memory and the message
    // names the given path.
    const QByteArray document = QByteArray(1100, '[') + QByteArray(1100, ']');
    const auto [number, description] =
        failureOf([&] { chromiumBookmarks(document, QStringLiteral("/home/u/Bookmarks")); });
    EXPECT_EQ(number, 321);
    EXPECT_EQ(description, QStringLiteral("Invalid file format: /home/u/Bookmarks is damaged "
                                          "(nested deeper than 1024 levels)"));
}

TEST_F(HostileStoresTest, AStoppedChromiumReadingEndsWithNothing) {
    const QString bookmarks = file("Bookmarks");
    fp::test::writeWithFolders(bookmarks, fp::test::chromiumDocument(3000));
    std::stop_source stop;
    // The stop is requested before reading starts, so the call must end at once with an empty
    // list.
    stop.request_stop();
    EXPECT_TRUE(readChromiumBookmarks(bookmarks, Found::InHome, stop.get_token()).isEmpty());
}

} // namespace
} // namespace fp::bookmarks
