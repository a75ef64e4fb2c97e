#include "platform/SpecialFolders.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QDir>

namespace fp::platform {

namespace {

const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

struct FolderPlace {
    int csidl;
    RegHandle root;
    const char* valueName; // its value under the "Shell Folders" key
    const char* underHome; // its counterpart in the home folder
};

// The desktop's menus and autostart entries stand in for the start menu; Linux has no
// all-users desktop or menu in the home, so the common folders share the user's.
constexpr FolderPlace kPlaces[] = {
    {CSIDL_DESKTOP, HKEY_CURRENT_USER, "Desktop", "Desktop"},
    {CSIDL_PROGRAMS, HKEY_CURRENT_USER, "Programs", ".local/share/applications"},
    {CSIDL_PERSONAL, HKEY_CURRENT_USER, "Personal", "Documents"},
    {CSIDL_FAVORITES, HKEY_CURRENT_USER, "Favorites", "Favorites"},
    {CSIDL_STARTUP, HKEY_CURRENT_USER, "Startup", ".config/autostart"},
    {CSIDL_STARTMENU, HKEY_CURRENT_USER, "Start Menu", ".local/share/applications"},
    {CSIDL_DESKTOPDIRECTORY, HKEY_CURRENT_USER, "Desktop", "Desktop"},
    {CSIDL_FONTS, HKEY_CURRENT_USER, "Fonts", ".local/share/fonts"},
    {CSIDL_TEMPLATES, HKEY_CURRENT_USER, "Templates", "Templates"},
    {CSIDL_COMMON_STARTMENU, HKEY_LOCAL_MACHINE, "Common Start Menu", ".local/share/applications"},
    {CSIDL_COMMON_PROGRAMS, HKEY_LOCAL_MACHINE, "Common Programs", ".local/share/applications"},
    {CSIDL_COMMON_STARTUP, HKEY_LOCAL_MACHINE, "Common Startup", ".config/autostart"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, HKEY_LOCAL_MACHINE, "Common Desktop", "Desktop"},
    {CSIDL_APPDATA, HKEY_CURRENT_USER, "AppData", ".local/share"},
};

const FolderPlace* placeOf(int csidl) {
    for (const FolderPlace& place : kPlaces)
        if (place.csidl == csidl)
            return &place;
    return nullptr;
}

// An existing folder, cleaned of trailing separators; a path copied from Windows ("C:\...")
// is not absolute here and does not count.
QString existingFolder(const QString& path) {
    if (!QDir::isAbsolutePath(path) || !files::folderExists(path))
        return {};
    return QDir::cleanPath(path);
}

} // namespace

QString specialFolderPath(int csidl) {
    const FolderPlace* place = placeOf(csidl);
    if (!place)
        return {};
    const QString named =
        existingFolder(readText(place->root, kShellFolders, QString::fromLatin1(place->valueName))
                           .value_or(QString()));
    if (!named.isEmpty())
        return named;
    return existingFolder(joinPath(homeFolder(), QString::fromLatin1(place->underHome)));
}

} // namespace fp::platform
