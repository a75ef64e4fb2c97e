#include "import/PlacesBookmarks.h"

#include "platform/Database.h"
#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace fp::bookmarks {

namespace {

// The kinds of entries in moz_bookmarks.
constexpr qint64 kBookmarkType = 1;

// The roots the browser shows, in its order (the toolbar, the bookmarks menu, the other and
// the mobile bookmarks), by their fixed identifiers.
constexpr std::array<const char*, 4> kShownRoots = {"toolbar_____", "menu________", "unfiled_____",
                                                    "mobile______"};

struct Entry {
    qint64 id = 0;
    qint64 type = 0;
    qint64 position = 0;
    QString title;
    QString url;
};

struct Tree {
    QHash<qint64, QList<Entry>> children; // by parent id
    QHash<QString, qint64> roots;         // root id by identifier
};

// The tables read, each of which must be a table of the database's own.
constexpr std::array<const char*, 2> kTablesRead = {"moz_bookmarks", "moz_places"};

constexpr char kEntriesQuery[] = "SELECT b.id, b.parent, b.type, b.position, b.title, b.guid, "
                                 "p.url FROM moz_bookmarks b LEFT JOIN moz_places p "
                                 "ON p.id = b.fk";
constexpr char kCountQuery[] = "SELECT count(*) FROM moz_bookmarks";

RuntimeError notPlaces(const QString& path, const QString& why) {
    return RuntimeError(err::InvalidFileFormat,
                        QStringLiteral("%1: %2 is not a places database (%3)")
                            .arg(err::description(err::InvalidFileFormat), path, why));
}

void checkTables(platform::database::ReadOnlyDatabase& database, const QString& path) {
    for (const char* name : kTablesRead) {
        const QString table = QLatin1String(name);
        const QString kind = database.kindOf(name);
        if (kind.isEmpty())
            throw notPlaces(path, QStringLiteral("it has no table %1").arg(table));
        if (kind != QLatin1String("table"))
            throw notPlaces(path, QStringLiteral("%1 is a %2, not a table")
                                      .arg(table, kind == QLatin1String("view")
                                                      ? kind
                                                      : kind + QStringLiteral(" table")));
    }
}

RuntimeError tooMuch(const QString& path, const QString& what) {
    return RuntimeError(err::PathFileAccessError,
                        QStringLiteral("%1: %2 holds more than %3 and is not read")
                            .arg(err::description(err::PathFileAccessError), path, what));
}

QString entriesText(qint64 entries) {
    return QStringLiteral("%1 bookmark entries").arg(entries);
}

// Counted before anything is kept, so that a store over the bound costs no memory.
void checkEntryCount(platform::database::ReadOnlyDatabase& database, const QString& path,
                     qint64 bound) {
    qint64 entries = 0;
    database.query(kCountQuery, [&](const platform::database::Row& row) {
        entries = row.integer(0);
        return false;
    });
    if (entries > bound)
        throw tooMuch(path, entriesText(bound));
}

// A shown root by its fixed identifier, or nothing.
const char* shownRoot(const platform::database::Row& row) {
    if (row.bytes(5) != 12)
        return nullptr;
    const QString guid = row.text(5);
    for (const char* root : kShownRoots)
        if (guid == QLatin1String(root))
            return root;
    return nullptr;
}

Tree readTree(platform::database::ReadOnlyDatabase& database, const QString& path, qint64 bound) {
    Tree tree;
    qint64 entries = 0;
    qint64 textBytes = 0;
    database.query(kEntriesQuery, [&](const platform::database::Row& row) {
        // Counted again: a moz_places whose ids repeat gives a bookmark several rows.
        if (++entries > bound)
            throw tooMuch(path, entriesText(bound));
        Entry entry{row.integer(0), row.integer(2), row.integer(3), {}, {}};
        // Only a bookmark's text is kept: a folder's, a separator's or a tag's is never shown.
        if (entry.type == kBookmarkType) {
            textBytes += row.bytes(4) + row.bytes(6);
            if (textBytes > kMaxBrowserFileBytes)
                throw tooMuch(
                    path,
                    QStringLiteral("%1 MB of bookmarks").arg(kMaxBrowserFileBytes / (1024 * 1024)));
            entry.title = row.text(4);
            entry.url = row.text(6);
        } else if (const char* root = shownRoot(row)) {
            tree.roots.insert(QLatin1String(root), entry.id);
        }
        tree.children[row.integer(1)].append(std::move(entry));
        return true;
    });
    for (QList<Entry>& siblings : tree.children)
        std::sort(siblings.begin(), siblings.end(), [](const Entry& a, const Entry& b) {
            return a.position != b.position ? a.position < b.position : a.id < b.id;
        });
    return tree;
}

bool isBookmark(const Entry& entry) {
    return entry.type == kBookmarkType && !entry.url.isEmpty() &&
           !entry.url.startsWith(QLatin1String("place:"));
}

// Depth first from one root, without recursion; a folder is entered once, so a damaged
// database whose folders contain one another still ends.
void collectBelow(const Tree& tree, qint64 root, QSet<qint64>& entered, QList<Bookmark>& found) {
    struct Level {
        const QList<Entry>* siblings;
        qsizetype next;
    };
    const auto top = tree.children.constFind(root);
    if (top == tree.children.constEnd() || entered.contains(root))
        return;
    entered.insert(root);
    QList<Level> stack{{&*top, 0}};
    while (!stack.isEmpty()) {
        Level& level = stack.last();
        if (level.next == level.siblings->size()) {
            stack.removeLast();
            continue;
        }
        const Entry& entry = level.siblings->at(level.next++);
        if (isBookmark(entry)) {
            found.append({entry.url, entry.title});
            continue;
        }
        const auto children = tree.children.constFind(entry.id);
        if (children != tree.children.constEnd() && !entered.contains(entry.id)) {
            entered.insert(entry.id);
            stack.append({&*children, 0});
        }
    }
}

using Clock = std::chrono::steady_clock;

// Copying goes piece by piece, looking at the clock and at the stop between pieces.
constexpr qsizetype kCopyPiece = 256 * 1024;
// The header of a write-ahead log, whose salts change whenever the log starts anew.
constexpr qsizetype kLogHeaderBytes = 32;
constexpr int kCopyAttempts = 3;

RuntimeError tooSlow(const QString& path) {
    return RuntimeError(err::PathFileAccessError,
                        QStringLiteral("%1: %2 takes too long to copy and is not read")
                            .arg(err::description(err::PathFileAccessError), path));
}

// A private copy of a places database and of its write-ahead log, in a folder that only this
// user may enter (mode 0700), removed with everything in it when the copy goes.
class PrivateCopy {
public:
    PrivateCopy(const QString& path, Found found, Clock::time_point deadline,
                const std::stop_token& stop)
        : m_folder(platform::joinPath(platform::temporaryFolder(),
                                      QStringLiteral("fleetpath-places-XXXXXX"))),
          m_deadline(deadline), m_stop(stop) {
        if (!m_folder.isValid())
            throw RuntimeError(
                err::PathFileAccessError,
                QStringLiteral("%1: no private folder to copy %2 into (%3)")
                    .arg(err::description(err::PathFileAccessError), path, m_folder.errorString()));
        const QString log = path + QStringLiteral("-wal");
        // A browser that writes its log back starts the log anew with a new header: copied
        // meanwhile, the database may lack what the log no longer holds, so it is copied again.
        for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
            const QByteArray header = logHeader(log, found);
            platform::files::OpenedFile database = openBrowserFile(path, found);
            copy(database, path, this->database());
            // No log: the browser is closed, or has written everything back.
            QFile::remove(copiedLog());
            if (std::optional<platform::files::OpenedFile> opened = openLog(log, found))
                copy(*opened, log, copiedLog());
            if (logHeader(log, found) == header)
                return;
        }
        throw RuntimeError(err::PathFileAccessError,
                           QStringLiteral("%1: %2 changes while it is copied and is not read")
                               .arg(err::description(err::PathFileAccessError), path));
    }

    // The copied database, with its log beside it under the name SQLite looks for.
    QString database() const { return m_folder.filePath(QStringLiteral("places.sqlite")); }
    // False when the reading was stopped while copying.
    bool complete() const { return !m_stop.stop_requested(); }

private:
    QString copiedLog() const { return database() + QStringLiteral("-wal"); }

    // The log's header, which names the log's generation; empty when there is no log.
    static QByteArray logHeader(const QString& log, Found found) {
        std::optional<platform::files::OpenedFile> opened = openLog(log, found);
        if (!opened)
            return {};
        QByteArray header(kLogHeaderBytes, '\0');
        header.resize(opened->read(header.data(), header.size()));
        return header;
    }

    static std::optional<platform::files::OpenedFile> openLog(const QString& log, Found found) {
        try {
            return openBrowserFile(log, found);
        } catch (const RuntimeError& failure) {
            if (failure.number() == err::FileNotFound)
                return std::nullopt;
            throw;
        }
    }

    void copy(platform::files::OpenedFile& from, const QString& path, const QString& to) {
        const auto pieces = browserFilePieces(from, path, kMaxPlacesFileBytes);
        platform::files::FileHandle copied = platform::files::FileHandle::create(to);
        QByteArray buffer(kCopyPiece, Qt::Uninitialized);
        while (!m_stop.stop_requested()) {
            if (Clock::now() >= m_deadline)
                throw tooSlow(path);
            const qsizetype got = pieces(buffer.data(), buffer.size());
            if (got == 0)
                return;
            copied.write(QByteArray::fromRawData(buffer.constData(), got));
        }
    }

    QTemporaryDir m_folder;
    Clock::time_point m_deadline;
    std::stop_token m_stop;
};

} // namespace

QList<Bookmark> readPlacesDatabase(const QString& path, Found found, const PlacesBounds& bounds,
                                   std::stop_token stop) {
    const Clock::time_point deadline = Clock::now() + bounds.time;
    const PrivateCopy copy(path, found, deadline, stop);
    if (!copy.complete())
        return {};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    platform::database::ReadOnlyDatabase database(copy.database(), path,
                                                  std::max(left, std::chrono::milliseconds(0)),
                                                  stop, platform::database::Opening::OwnCopy);
    checkTables(database, path);
    checkEntryCount(database, path, bounds.entries);
    const Tree tree = readTree(database, path, bounds.entries);
    QList<Bookmark> bookmarks;
    QSet<qint64> entered;
    for (const char* root : kShownRoots) {
        const auto id = tree.roots.constFind(QLatin1String(root));
        if (id != tree.roots.constEnd())
            collectBelow(tree, *id, entered, bookmarks);
    }
    return bookmarks;
}

} // namespace fp::bookmarks
