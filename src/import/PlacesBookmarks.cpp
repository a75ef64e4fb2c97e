#include "import/PlacesBookmarks.h"

#include "platform/Database.h"
#include "platform/ErrorNumbers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace fp::bookmarks {

namespace {

// The kinds of entries in moz_bookmarks.
constexpr qint64 kBookmarkType = 1;

// The roots the browser shows, in its order, by their fixed identifiers.
constexpr std::array<const char*, 4> kShownRoots = {"menu________", "toolbar_____", "unfiled_____",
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

} // namespace

QList<Bookmark> readPlacesDatabase(const QString& path, Found found, const PlacesBounds& bounds,
                                   std::stop_token stop) {
    const platform::files::OpenedFile file = openBrowserFile(path, found);
    platform::database::ReadOnlyDatabase database(file.descriptorPath(), path, bounds.time, stop);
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
