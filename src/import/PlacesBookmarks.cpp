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

constexpr char kEntriesQuery[] = "SELECT b.id, b.parent, b.type, b.position, b.title, b.guid, "
                                 "p.url FROM moz_bookmarks b LEFT JOIN moz_places p "
                                 "ON p.id = b.fk";

Tree readTree(platform::database::ReadOnlyDatabase& database, const QString& path) {
    Tree tree;
    qint64 textBytes = 0;
    database.query(kEntriesQuery, [&](const platform::database::Row& row) {
        textBytes += row.bytes(4) + row.bytes(6);
        if (textBytes > kMaxBrowserFileBytes)
            throw RuntimeError(err::PathFileAccessError,
                               QStringLiteral("%1: %2 holds more than %3 MB of bookmarks "
                                              "and is not read")
                                   .arg(err::description(err::PathFileAccessError), path)
                                   .arg(kMaxBrowserFileBytes / (1024 * 1024)));
        Entry entry{row.integer(0), row.integer(2), row.integer(3), row.text(4), row.text(6)};
        tree.roots.insert(row.text(5), entry.id);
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

QList<Bookmark> readPlacesDatabase(const QString& path, Found found) {
    const platform::files::OpenedFile file = openBrowserFile(path, found);
    platform::database::ReadOnlyDatabase database(file.descriptorPath(), path);
    const Tree tree = readTree(database, path);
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
