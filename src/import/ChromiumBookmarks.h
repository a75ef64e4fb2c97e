#pragma once

#include "import/BookmarkText.h"
#include "import/BrowserFiles.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace fp::bookmarks {

// The browsers that keep their bookmarks as Chromium does: a JSON document "Bookmarks" in
// each profile folder, below the browser's settings folder. Searched in this order.
inline constexpr BrowserPlace kChromiumBrowsers[] = {
    {"Google Chrome", ".config/google-chrome"},
    {"Chromium", ".config/chromium"},
    {"Chromium (Snap)", "snap/chromium/common/chromium"},
    {"Brave", ".config/BraveSoftware/Brave-Browser"},
    {"Vivaldi", ".config/vivaldi"},
    {"Microsoft Edge", ".config/microsoft-edge"},
    {"Google Chrome (Flatpak)", ".var/app/com.google.Chrome/config/google-chrome"},
    {"Chromium (Flatpak)", ".var/app/org.chromium.Chromium/config/chromium"},
    {"Brave (Flatpak)", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
};

// Opera keeps its one profile right in its settings folder.
inline constexpr char kOperaBookmarks[] = ".config/opera/Bookmarks";

// The bookmarks of a Chromium "Bookmarks" document, in the order the browser shows them: the
// bookmarks bar, the other bookmarks, the mobile (synced) bookmarks, each depth first.
// Folders are not bookmarks. fp::RuntimeError 321 naming `source` for a document that is not
// JSON (a damaged file) or nests deeper than JSON documents are read.
QList<Bookmark> chromiumBookmarks(QByteArrayView json, const QString& source);

// The profile folder a browser opens, from its "Local State" document: the last one used
// when that names a folder of its own, else "Default".
QString lastUsedProfile(QByteArrayView localState);

// The "Bookmarks" file of the profile each installed browser above opens, in their order.
// A browser counts as installed when its profile's file is there (even as a link that leads
// nowhere, so that reading it reports why).
QStringList findChromiumBookmarkFiles();

// Opera's "Bookmarks" file below the home folder when it is there, else empty.
QString findOperaBookmarkFile();

// Reads the bookmarks of a Chromium "Bookmarks" file (at most kMaxBrowserFileBytes) as a
// stream: what it costs is the bookmarks kept, not the document. Once `stop` is requested the
// reading ends early with nothing.
QList<Bookmark> readChromiumBookmarks(const QString& path, Found found, std::stop_token stop = {});

} // namespace fp::bookmarks
