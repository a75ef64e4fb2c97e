// The bookmark import's reading, without look-ups: the collect pass over a Netscape file of
// 10,000 links and an Opera hotlist of 10,000 entries, and the search of 10,000 favorites in
// 500 folders.
#include "import/ImportRun.h"
#include "import/ImportView.h"
#include "import/NetscapeBookmarks.h"
#include "import/SiteSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each reader is fed this many links or entries, and each benchmark checks after its loop that
// exactly this many were collected.
constexpr int kBookmarks = 10000;
// 10,000 favorites over 500 folders gives 20 shortcut files per folder.
constexpr int kFolders = 500;

// Nothing is looked up or written: only the readers are measured.
class NoSites final : public fp::bookmarks::ISiteSink {
public:
    // Every host is left unresolved, so the measured work is only the file reading.
    std::optional<QString> resolve(const QString&) override { return std::nullopt; }
    // Reports success for every add without storing anything.
    bool add(const QString&, QString&, const QString&) override { return true; }
};

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // A failed open or a short write stops the process, so no benchmark ever reads a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The files of the benchmarks, written once into a folder of their own.
class BookmarkFiles {
public:
    BookmarkFiles() {
        // Points FLEETPATH_ROOT at the temporary folder for the rest of the process, before any
        // file is written.
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
        writeFile(netscape(), netscapeContent());
        writeFile(opera(), operaContent());
        writeFavorites();
    }

    QString netscape() const { return m_dir.path() + QStringLiteral("/bookmarks.html"); }
    QString opera() const { return m_dir.path() + QStringLiteral("/Opera5.adr"); }
    QString favorites() const { return m_dir.path() + QStringLiteral("/Favorites"); }

private:
    // As Firefox writes it: CR LF, dates, an icon address and a small inline icon per link,
    // a folder every hundred links.
    static QByteArray netscapeContent() {
        // CR LF line ends throughout, with one outer list that later holds the folders.
        QByteArray content = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<TITLE>Bookmarks</TITLE>\r\n"
                             "<H1>Bookmarks Menu</H1>\r\n\r\n<DL><p>\r\n";
        for (int i = 0; i < kBookmarks; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Opens a folder at links 0, 100, 200 and so on; link 99, 199 and so on closes it.
            // Because 10,000 is a multiple of 100, that makes 100 folders of 100 links each, all
            // closed before the final list end.
            if (i % 100 == 0)
                content +=
                    "    <DT><H3 ADD_DATE=\"1700000000\">Folder " + n + "</H3>\r\n    <DL><p>\r\n";
            // Every link carries the same dates and inline icon, an &amp; entity in its title, and
            // a description line.
            content += "        <DT><A HREF=\"https://www.site" + n + ".example.com/path/page" + n +
                       ".html?ref=bookmarks\" ADD_DATE=\"1700000001\" LAST_MODIFIED=\"1700000002\" "
                       "ICON_URI=\"https://www.site" +
                       n +
                       ".example.com/favicon.ico\" "
                       "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/"
                       "9hAAAAEUlEQVR42mNkYPhfz0AEYBxVSF8AAAH/AQDgZ3JDAAAAAElFTkSuQmCC\">Site " +
                       n + " &amp; friends</A>\r\n        <DD>Description of site " + n + "\r\n";
            if (i % 100 == 99)
                content += "    </DL><p>\r\n";
        }
        return content + "</DL>\r\n";
    }

    static QByteArray operaContent() {
        QByteArray content =
            "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n";
        for (int i = 0; i < kBookmarks; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Entries are grouped the same way as the Netscape links: a #FOLDER block before every
            // hundredth entry, and a lone "-" line after each hundredth entry closing it.
            if (i % 100 == 0)
                content += "#FOLDER\r\n\tNAME=Folder " + n + "\r\n\tCREATED=976296138\r\n\r\n";
            content += "#URL\r\n\tNAME=Site " + n + "\r\n\tURL=http://www.site" + n +
                       ".example.com/\r\n\tCREATED=976296138\r\n\tVISITED=976296200\r\n"
                       "\tORDER=" +
                       n + "\r\n\r\n";
            if (i % 100 == 99)
                content += "-\r\n\r\n";
        }
        return content;
    }

    void writeFavorites() const {
        for (int folder = 0; folder < kFolders; ++folder) {
            // Folders are named "Folder 0" to "Folder 499", and each holds "Site 0.url" to "Site
            // 19.url" with the same target.
            const QString path = favorites() + QStringLiteral("/Folder %1").arg(folder);
            // Creates Favorites and the folder in one call.
            QDir().mkpath(path);
            for (int file = 0; file < kBookmarks / kFolders; ++file)
                writeFile(path + QStringLiteral("/Site %1.url").arg(file),
                          "[InternetShortcut]\r\nURL=http://www.example.com/\r\n");
        }
    }

    // The only member, so it already exists when the constructor body calls path(); the folder and
    // its files are removed when the static instance is destroyed at exit.
    QTemporaryDir m_dir;
};

BookmarkFiles& files() {
    // Built on the first call only, so the 10,000 links, the hotlist and the 10,000 favorites are
    // written once and shared by all three benchmarks.
    static BookmarkFiles bookmarkFiles;
    return bookmarkFiles;
}

void BM_NetscapeCollectPass(benchmark::State& state) {
    NoSites sites;
    fp::bookmarks::NullImportView view;
    fp::bookmarks::ImportRun run(sites, view);
    const QString path = files().netscape();
    for (auto _ : state) {
        // Cleared before every read so that each iteration starts alike and the check after the
        // loop sees one read's count, not a sum over iterations.
        run.Clear_Collection();
        run.NS_GetUrls(true, path);
    }
    if (run.BookmarkTotal() != kBookmarks)
        state.SkipWithError("not every link was collected");
}
BENCHMARK(BM_NetscapeCollectPass)->Unit(benchmark::kMillisecond);

void BM_OperaCollectPass(benchmark::State& state) {
    NoSites sites;
    fp::bookmarks::NullImportView view;
    fp::bookmarks::ImportRun run(sites, view);
    const QString path = files().opera();
    for (auto _ : state) {
        run.Clear_Collection();
        run.Opera_GetUrls(true, path);
    }
    if (run.BookmarkTotal() != kBookmarks)
        state.SkipWithError("not every entry was collected");
}
BENCHMARK(BM_OperaCollectPass)->Unit(benchmark::kMillisecond);

void BM_FilesSearch(benchmark::State& state) {
    NoSites sites;
    fp::bookmarks::NullImportView view;
    fp::bookmarks::ImportRun run(sites, view);
    for (auto _ : state) {
        run.Clear_Collection();
        QString folder = files().favorites();
        run.FilesSearch(folder, QStringLiteral("*.URL"));
    }
    // Counts the items found by the last search only, since each iteration clears the collection
    // first.
    if (run.BookmarkItems().size() != kBookmarks)
        state.SkipWithError("not every favorite was found");
}
BENCHMARK(BM_FilesSearch)->Unit(benchmark::kMillisecond);

} // namespace
