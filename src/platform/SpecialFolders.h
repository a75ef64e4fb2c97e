#pragma once

#include <QString>

namespace fp::platform {

// The shell's special folders, by their CSIDL ids.
enum SpecialFolder : int {
    CSIDL_DESKTOP = 0,
    CSIDL_PROGRAMS = 2,
    CSIDL_PERSONAL = 5,
    CSIDL_FAVORITES = 6,
    CSIDL_STARTUP = 7,
    CSIDL_STARTMENU = 11,
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_FONTS = 20,
    CSIDL_TEMPLATES = 21,
    CSIDL_COMMON_STARTMENU = 22,
    CSIDL_COMMON_PROGRAMS = 23,
    CSIDL_COMMON_STARTUP = 24,
    CSIDL_COMMON_DESKTOPDIRECTORY = 25,
    CSIDL_APPDATA = 26,
};

// The path of a special folder, without a trailing separator: the folder that the
// registry's "Shell Folders" key names for it (the user's key, the machine's for the common
// folders) when that folder exists, else its counterpart under the home folder when that
// exists. Empty when there is neither, or for an id the program does not know.
QString specialFolderPath(int csidl);

} // namespace fp::platform
