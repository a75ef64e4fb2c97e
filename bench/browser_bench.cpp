// Reading today's browsers' bookmarks, each next to its floor: a Chromium "Bookmarks" document
// against the JSON events alone, a places database against stepping through the same query
// without building anything; as the count doubles. Then the bounds: the memory a 60 MB
// Chromium document takes to read (against holding it as a tree), and how fast a places store
// over the entry bound, or one made to hang its reader, is refused.
#include "BenchSupport.h"
#include "import/BrowserFiles.h"
#include "import/ChromiumBookmarks.h"
#include "import/PlacesBookmarks.h"
#include "platform/JsonEvents.h"
#include "platform/RuntimeError.h"
#include "support/BrowserProfiles.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using fp::bookmarks::Found;

class Files {
public:
    Files() { qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8()); }

    QString chromium(int bookmarks) {
        const QString path = m_dir.path() + QStringLiteral("/Bookmarks-%1").arg(bookmarks);
        if (!QFile::exists(path))
            fp::test::writeWithFolders(path, fp::test::chromiumDocument(bookmarks));
        return path;
    }
    QString places(int bookmarks) {
        const QString path = m_dir.path() + QStringLiteral("/places-%1.sqlite").arg(bookmarks);
        if (!QFile::exists(path))
            fp::test::makeLargePlacesDatabase(path, bookmarks);
        return path;
    }
    QString endlessPlaces() {
        const QString path = m_dir.path() + QStringLiteral("/endless.sqlite");
        if (!QFile::exists(path))
            fp::test::makeDatabase(path, fp::test::kEndlessBookmarksView);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

Files& files() {
    static Files instance;
    return instance;
}

// Events that keep nothing: what reading the document costs by itself.
class NoEvents final : public fp::platform::json::Events {
public:
    bool beginObject() override { return true; }
    bool key(QByteArrayView) override { return true; }
    bool endObject() override { return true; }
    bool beginArray() override { return true; }
    bool endArray() override { return true; }
    bool text(QByteArrayView) override { return true; }
    bool otherValue() override { return true; }
};

void ChromiumBookmarks(benchmark::State& state) {
    const QString path = files().chromium(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fp::bookmarks::readChromiumBookmarks(path, Found::ByUser));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ChromiumJsonEventsFloor(benchmark::State& state) {
    const QString path = files().chromium(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fp::platform::files::OpenedFile file = fp::bookmarks::openBrowserFile(path, Found::ByUser);
        NoEvents events;
        benchmark::DoNotOptimize(
            fp::platform::json::read(fp::bookmarks::browserFilePieces(file, path), events, path));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlacesBookmarks(benchmark::State& state) {
    const QString path = files().places(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fp::bookmarks::readPlacesDatabase(path, Found::ByUser));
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

// ---- Memory and bounds -----------------------------------------------------------------

// About 60 MB of document, as the report: 300,000 bookmarks.
constexpr int kLargeChromium = 300'000;

// The resident memory a reading adds at its peak, against the file's size.
template <class Read> void measurePeak(benchmark::State& state, const QString& path, Read read) {
    const double fileMegabytes = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double added = 0;
    for (auto _ : state) {
        // What earlier readings freed goes back to the system, so it is not counted as free.
        ::malloc_trim(0);
        fp::bench::resetPeakMemory();
        const double before = fp::bench::statusMegabytes("VmRSS");
        read();
        added = fp::bench::statusMegabytes("VmHWM") - before;
    }
    state.counters["file_MB"] = fileMegabytes;
    state.counters["peak_added_MB"] = added;
    state.counters["peak_per_file_size"] = added / fileMegabytes;
}

void ChromiumLargeFilePeakMemory(benchmark::State& state) {
    const QString path = files().chromium(kLargeChromium);
    qsizetype found = 0;
    measurePeak(state, path,
                [&] { found = fp::bookmarks::readChromiumBookmarks(path, Found::ByUser).size(); });
    state.counters["bookmarks"] = static_cast<double>(found);
}

// What the document costs as a tree, read whole first: how the file was read before.
void ChromiumLargeFileAsTreePeakMemory(benchmark::State& state) {
    const QString path = files().chromium(kLargeChromium);
    measurePeak(state, path, [&] {
        const QJsonDocument tree =
            QJsonDocument::fromJson(fp::bookmarks::readBrowserFile(path, Found::ByUser));
        benchmark::DoNotOptimize(tree.isObject());
    });
}

// A store of four million entries, far over the bound: refused before a row is kept.
void PlacesOverTheEntryBoundRefused(benchmark::State& state) {
    const QString path = files().places(4'000'000);
    bool refused = false;
    measurePeak(state, path, [&] {
        try {
            fp::bookmarks::readPlacesDatabase(path, Found::ByUser);
        } catch (const fp::RuntimeError&) {
            refused = true;
        }
    });
    state.counters["refused"] = refused;
}

// A store whose moz_bookmarks is a view over a query without end.
void PlacesEndlessViewRefused(benchmark::State& state) {
    const QString path = files().endlessPlaces();
    bool refused = false;
    for (auto _ : state) {
        try {
            fp::bookmarks::readPlacesDatabase(path, Found::ByUser);
        } catch (const fp::RuntimeError&) {
            refused = true;
        }
    }
    state.counters["refused"] = refused;
}

} // namespace

BENCHMARK(ChromiumBookmarks)->Apply(Sizes);
BENCHMARK(ChromiumJsonEventsFloor)->Apply(Sizes);
BENCHMARK(PlacesBookmarks)->Apply(Sizes);
BENCHMARK(PlacesQueryFloor)->Apply(Sizes);
BENCHMARK(ChromiumLargeFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ChromiumLargeFileAsTreePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlacesOverTheEntryBoundRefused)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlacesEndlessViewRefused)->Unit(benchmark::kMillisecond);
