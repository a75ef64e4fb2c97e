// Reading today's browsers' bookmarks as the count doubles, each next to its floor: a
// Chromium "Bookmarks" document against the JSON parse alone, a places database against
// stepping through the same query without building anything.
#include "import/BrowserFiles.h"
#include "import/ChromiumBookmarks.h"
#include "import/PlacesBookmarks.h"
#include "support/BrowserProfiles.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// As a browser's user keeps them: a folder every 50 bookmarks, three levels deep.
QByteArray chromiumDocument(int bookmarks) {
    QByteArray children;
    for (int i = 0; i < bookmarks; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 50 == 0)
            children += QByteArray(i == 0 ? "" : "]}]}]},") + R"({"type": "folder", "name": "A)" +
                        n +
                        R"(", "children": [{"type": "folder", "name": "B", "children": [)"
                        R"({"type": "folder", "name": "C", "children": [)";
        else
            children += ',';
        children += R"({"date_added": "13300000000000000", "guid": "g)" + n + R"(", "id": ")" + n +
                    R"(", "name": "Site )" + n +
                    R"( - a page with a title", "type": "url", "url": "https://www.site)" + n +
                    R"(.example.com/path/page.html?ref=bookmarks"})";
    }
    if (bookmarks > 0)
        children += "]}]}]}";
    return R"({"checksum": "0", "roots": {"bookmark_bar": {"children": [)" + children +
           R"(], "type": "folder"}, "other": {"children": [], "type": "folder"}, "synced": )"
           R"({"children": [], "type": "folder"}}, "version": 1})";
}

QByteArray placesContent(int bookmarks) {
    QByteArray sql = "BEGIN;"
                     "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________');"
                     "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 'menu________');";
    qint64 id = 10;
    qint64 folder = 2;
    for (int i = 0; i < bookmarks; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 50 == 0) {
            folder = id++;
            sql += "INSERT INTO moz_bookmarks VALUES (" + QByteArray::number(folder) +
                   ", 2, NULL, 2, " + n + ", 'Folder', 'f" + n + "');";
        }
        sql += "INSERT INTO moz_places VALUES (" + n + ", 'https://www.site" + n +
               ".example.com/path/page.html?ref=bookmarks', 'Site');"
               "INSERT INTO moz_bookmarks VALUES (" +
               QByteArray::number(id++) + ", 1, " + n + ", " + QByteArray::number(folder) + ", " +
               QByteArray::number(49 - i % 50) + ", 'Site " + n + " - a page with a title', 'b" +
               n + "');";
    }
    return sql + "COMMIT;";
}

class Files {
public:
    Files() { qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8()); }

    QString chromium(int bookmarks) {
        const QString path = m_dir.path() + QStringLiteral("/Bookmarks-%1").arg(bookmarks);
        if (!QFile::exists(path))
            fp::test::writeWithFolders(path, chromiumDocument(bookmarks));
        return path;
    }
    QString places(int bookmarks) {
        const QString path = m_dir.path() + QStringLiteral("/places-%1.sqlite").arg(bookmarks);
        if (!QFile::exists(path))
            fp::test::makePlacesDatabase(path, placesContent(bookmarks).constData());
        return path;
    }

private:
    QTemporaryDir m_dir;
};

Files& files() {
    static Files instance;
    return instance;
}

void ChromiumBookmarks(benchmark::State& state) {
    const QString path = files().chromium(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fp::bookmarks::readChromiumBookmarks(path, fp::bookmarks::Found::ByUser));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ChromiumJsonParseFloor(benchmark::State& state) {
    const QString path = files().chromium(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(
            fp::bookmarks::readBrowserFile(path, fp::bookmarks::Found::ByUser)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlacesBookmarks(benchmark::State& state) {
    const QString path = files().places(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fp::bookmarks::readPlacesDatabase(path, fp::bookmarks::Found::ByUser));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlacesQueryFloor(benchmark::State& state) {
    const QString path = files().places(static_cast<int>(state.range(0)));
    const QByteArray uri = "file:" + path.toUtf8() + "?mode=ro&immutable=1";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT b.id, b.parent, b.type, b.position, b.title, b.guid, p.url "
                           "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk",
                           -1, &statement, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(statement, 4) + sqlite3_column_bytes(statement, 6);
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int bookmarks = 10000; bookmarks <= 80000; bookmarks *= 2)
        benchmark->Arg(bookmarks);
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(ChromiumBookmarks)->Apply(Sizes);
BENCHMARK(ChromiumJsonParseFloor)->Apply(Sizes);
BENCHMARK(PlacesBookmarks)->Apply(Sizes);
BENCHMARK(PlacesQueryFloor)->Apply(Sizes);
