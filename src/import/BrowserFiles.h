#pragma once

#include "platform/ConfinedFiles.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace fp::bookmarks {

// The largest bookmark file read whole: 64 MB. A bookmarks file of a hundred thousand
// bookmarks is about 30 MB.
inline constexpr qint64 kMaxBrowserFileBytes = 64LL * 1024 * 1024;

// How the import came to a browser's file.
enum class Found {
    InHome, // found by the program under the home folder: no link may lead out of the home
    ByUser, // chosen by the user or named by the user's settings: read where it is
};

// Where one browser keeps its profiles, below the home folder.
struct BrowserPlace {
    const char* name;
    const char* folder;
};

// The path of a place below the home folder.
QString inHome(const char* folder);

// Opens a browser's file as a regular file; fp::RuntimeError naming the path when it is
// missing, cannot be read, is no regular file or (InHome) leads out of the home folder.
platform::files::OpenedFile openBrowserFile(const QString& path, Found found);

// Reads a bookmark or browser file whole, never a folder, a pipe or a device; a file over
// `limit` bytes is refused with fp::RuntimeError 75 saying so.
QByteArray readBrowserFile(const QString& path, Found found, qint64 limit = kMaxBrowserFileBytes);

// The same read piece by piece: each call fills `buffer` with the next bytes of the opened file
// (at most `capacity`) and says how many, 0 at its end; past `limit` bytes it fails as above.
// The file must outlive the reader.
std::function<qsizetype(char* buffer, qsizetype capacity)>
browserFilePieces(platform::files::OpenedFile& file, const QString& path,
                  qint64 limit = kMaxBrowserFileBytes);

} // namespace fp::bookmarks
