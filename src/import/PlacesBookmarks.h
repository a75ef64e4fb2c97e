#pragma once

#include "import/BookmarkText.h"
#include "import/BrowserFiles.h"

#include <QList>
#include <QString>

namespace fp::bookmarks {

// The bookmarks of a Mozilla places database (places.sqlite) in the order the browser shows
// them: the bookmarks menu, the toolbar, the other bookmarks, the mobile bookmarks, each
// depth first by position. Folders, separators, tags and "place:" queries are not
// bookmarks. The database is read as it stands on disk, never locked, so a running browser
// is not disturbed (and what it has not yet written back is not seen).
//
// fp::RuntimeError naming the path when the file cannot be opened or is not a places
// database (321), and when its bookmarks hold more than kMaxBrowserFileBytes of text.
QList<Bookmark> readPlacesDatabase(const QString& path, Found found);

} // namespace fp::bookmarks
