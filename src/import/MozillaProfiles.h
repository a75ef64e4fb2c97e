#pragma once

#include "import/BrowserFiles.h"

#include <QByteArrayView>
#include <QString>

namespace fp::bookmarks {

// Firefox and the browsers that keep its layout: a profiles.ini naming the profiles, and in
// each profile the bookmarks in places.sqlite. Searched in this order.
inline constexpr BrowserPlace kMozillaBrowsers[] = {
    {"Firefox", ".mozilla/firefox"},
    {"Firefox (Snap)", "snap/firefox/common/.mozilla/firefox"},
    {"Firefox (Flatpak)", ".var/app/org.mozilla.firefox/.mozilla/firefox"},
    {"LibreWolf", ".librewolf"},
    {"LibreWolf (Flatpak)", ".var/app/io.gitlab.librewolf-community/.librewolf"},
    {"Waterfox", ".waterfox"},
    {"Floorp", ".floorp"},
    {"SeaMonkey", ".mozilla/seamonkey"},
    {"Pale Moon", ".moonchild productions/pale moon"},
};

// The folder of the default profile that a profiles.ini names, paths that are not absolute
// taken from `iniFolder`; empty when it names none. The default is the one an [Install...]
// section's Default= names (the first such section), else the profile marked Default=1, else the
// only profile there is.
QString defaultProfileFolder(QByteArrayView ini, const QString& iniFolder);

// The places.sqlite of the default profile of the first browser above that has one, below
// the home folder; empty when none has. A profiles.ini that cannot be read counts as none.
QString findPlacesDatabase();

} // namespace fp::bookmarks
