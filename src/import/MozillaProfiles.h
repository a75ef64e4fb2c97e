#pragma once

#include "import/BrowserFiles.h"

#include <QByteArrayView>
#include <QString>

namespace fp::bookmarks {

// Where a Mozilla browser keeps its profiles: its folder of old, used while it exists, else
// the folder it makes today under ~/.config (none for a browser that has not moved).
struct MozillaPlace {
    const char* name;
    const char* legacy;
    const char* xdg;
};

// Firefox and the browsers that keep its layout: a profiles.ini naming the profiles, and in
// each profile the bookmarks in places.sqlite. Searched in this order.
inline constexpr MozillaPlace kMozillaBrowsers[] = {
    {"Firefox", ".mozilla/firefox", ".config/mozilla/firefox"},
    {"Firefox (Snap)", "snap/firefox/common/.mozilla/firefox", nullptr},
    {"Firefox (Flatpak)", ".var/app/org.mozilla.firefox/.mozilla/firefox",
     ".var/app/org.mozilla.firefox/config/mozilla/firefox"},
    {"LibreWolf", ".librewolf", ".config/librewolf/librewolf"},
    {"LibreWolf (Flatpak)", ".var/app/io.gitlab.librewolf-community/.librewolf",
     ".var/app/io.gitlab.librewolf-community/config/librewolf/librewolf"},
    {"Waterfox", ".waterfox", nullptr},
    {"Floorp", ".floorp", nullptr},
    {"SeaMonkey", ".mozilla/seamonkey", nullptr},
    {"Pale Moon", ".moonchild productions/pale moon", nullptr},
};

// The folder of the default profile that a profiles.ini names, paths that are not absolute
// taken from `iniFolder`; empty when it names none. The default is the one an [Install...]
// section's Default= names (the first such section), else the profile marked Default=1, else the
// only profile there is.
QString defaultProfileFolder(QByteArrayView ini, const QString& iniFolder);

// The places.sqlite of the default profile of the first browser above that has one, below
// the home folder, each browser's profiles looked for where the browser itself keeps them (the
// folder of old when it exists, else the one under ~/.config); empty when none has. A profiles.ini
// that cannot be read counts as none.
QString findPlacesDatabase();

} // namespace fp::bookmarks
