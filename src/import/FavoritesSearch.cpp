/*
 * Searches a folder tree depth first for files whose names match a wildcard pattern, without
 * regard to case, and appends their paths to the caller's list. Search keeps a stack of folders
 * still to visit and a set of canonical paths already searched, so a link that loops back is
 * searched only once. A callback runs before each folder is listed. Entries whose names begin with
 * a dot are skipped, and only a failure to list the top folder reaches the caller.
 */
#include "import/FavoritesSearch.h"

#include "platform/Files.h"
#include "platform/RuntimeError.h"

#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace fp::bookmarks {

namespace {

namespace files = platform::files;

QString withSeparator(const QString& folder) {
    // Every folder path ends in "/", so an entry's name can be appended to it directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

class Search {
public:
    Search(const QString& pattern, QStringList& found, const std::function<void()>& beforeFolder)
        : m_pattern(QRegularExpression::wildcardToRegularExpression(pattern),
                    QRegularExpression::CaseInsensitiveOption),
          m_found(found), m_beforeFolder(beforeFolder) {}

    void run(const QString& top) {
        // Folders still to search, the next one last: a stack keeps the order depth first
        // without recursion, however deep the tree.
        std::vector<QString> pending{withSeparator(top)};
        bool isTop = true;
        while (!pending.empty()) {
            const QString folder = std::move(pending.back());
            pending.pop_back();
            QStringList subFolders;
            if (!searchFolder(folder, subFolders, isTop))
                continue;
            isTop = false;
            // Sub-folders are pushed in reverse, so the first one listed is popped next: for "a/"
            // and "b/", "b/" is pushed first and "a/" is searched first.
            for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
                pending.push_back(*it);
        }
    }

private:
    // Lists one folder: its matching files into `m_found`, its sub-folders into `subFolders`.
    // False when the folder was searched before or (below the top) cannot be listed.
    bool searchFolder(const QString& folder, QStringList& subFolders, bool isTop) {
        const QString identity = files::canonicalPath(folder);
        // The top is searched even when its canonical path is empty; below it, an empty or
        // repeated identity means the folder is skipped.
        if (!isTop && (identity.isEmpty() || m_searched.contains(identity)))
            return false;
        m_searched.insert(identity);
        if (m_beforeFolder)
            m_beforeFolder();
        QList<files::FolderEntry> entries;
        try {
            entries = files::listEntries(folder);
        } catch (const RuntimeError&) {
            // Only the top folder's failure is passed on; a sub-folder that cannot be listed is
            // passed over.
            if (isTop)
                throw;
            return false;
        }
        for (const files::FolderEntry& entry : entries) {
            if (entry.name.startsWith(QLatin1Char('.')))
                continue;
            switch (entry.kind) {
            case files::EntryKind::Folder:
                subFolders.append(folder + entry.name + QLatin1Char('/'));
                break;
            case files::EntryKind::File:
                if (m_pattern.match(entry.name).hasMatch())
                    m_found.append(folder + entry.name);
                break;
            case files::EntryKind::Missing:
            case files::EntryKind::Other:
                break;
            }
        }
        return true;
    }

    QRegularExpression m_pattern;
    QStringList& m_found;
    // Held by reference, so the callback given to searchFiles must outlive the search, which ends
    // within that call.
    const std::function<void()>& m_beforeFolder;
    QSet<QString> m_searched;
};

} // namespace

void searchFiles(const QString& folder, const QString& pattern, QStringList& found,
                 const std::function<void()>& beforeFolder) {
    // An empty folder name adds nothing to found.
    if (folder.isEmpty())
        return;
    Search(pattern, found, beforeFolder).run(folder);
}

} // namespace fp::bookmarks
