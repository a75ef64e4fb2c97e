#pragma once

#include "import/BookmarkText.h"
#include "import/BrowserFiles.h"

#include <QList>
#include <QString>

#include <chrono>
#include <stop_token>

namespace fp::bookmarks {

// The bounds of one reading of a places database. A heavy user's store holds some ten thousand
// entries; Firefox itself grows slow long before a hundred thousand.
struct PlacesBounds {
    // Entries of moz_bookmarks: bookmarks, folders, separators and tags together.
    qint64 entries = 500'000;
    // For the whole reading, from the opening of the file.
    std::chrono::milliseconds time{30'000};
};

// The largest places database, and apart from it the largest write-ahead log, copied for
// reading: history keeps a heavy user's database within a few hundred megabytes.
inline constexpr qint64 kMaxPlacesFileBytes = 512LL * 1024 * 1024;

// The bookmarks of a Mozilla places database (places.sqlite) in the order the browser shows
// them: the toolbar, the bookmarks menu, the other bookmarks, the mobile bookmarks, each
// depth first by position. Folders, separators, tags and "place:" queries are not
// bookmarks. The database and its write-ahead log ("places.sqlite-wal", where a running
// browser keeps its recent changes) are copied into a private temporary folder and the copy is
// read, so that recent bookmarks count while the browser's own files are never opened for
// writing or locked; the copy is removed however the reading ends. Once `stop` is requested
// the reading ends early with what it has.
//
// fp::RuntimeError naming the path: 321 when the file cannot be opened or is not a places
// database, whose moz_bookmarks and moz_places are tables of its own (a view there could
// yield rows without end); 75 when it or its log is larger than kMaxPlacesFileBytes, when it
// holds more entries than the bounds allow, more than kMaxBrowserFileBytes of bookmark text,
// or takes longer than their time (the copying included), or when the private copy cannot be
// made; 7 when SQLite would need more memory than it may have.
QList<Bookmark> readPlacesDatabase(const QString& path, Found found,
                                   const PlacesBounds& bounds = {}, std::stop_token stop = {});

} // namespace fp::bookmarks
