#pragma once

#include "platform/WindowHandle.h"

#include <QString>

#include <cstdint>

// Special folders, the folder picker, a file copy and the launch of programs and documents.
namespace fp::modShellFileDisk {

using platform::WindowHandle;

// The path of a special folder, or "" when the system has none.
QString GetShellFavoritesLocation(WindowHandle owner);
QString GetShellCommonProgramsLocation(WindowHandle owner);
QString GetShellCommonStartupLocation(WindowHandle owner);
QString GetShellProgramsLocation(WindowHandle owner);
QString GetShellStartMenuLocation(WindowHandle owner);
QString GetShellStartupLocation(WindowHandle owner);
QString GetShellDesktopDirectoryLocation(WindowHandle owner);
QString GetShellCommonStartMenuLocation(WindowHandle owner);
QString GetShellFontsLocation(WindowHandle owner);
QString GetShellAppdataLocation(WindowHandle owner);
QString GetShellPersonalLocation(WindowHandle owner);
QString GetShellTemplatesLocation(WindowHandle owner);
QString GetShellDesktopLocation(WindowHandle owner);
QString GetShellCommonDesktopDirectoryLocation(WindowHandle owner);

// Lets the user pick a folder, starting at the desktop; `defaultPath` when none is chosen.
QString BrowseForFolder(WindowHandle owner, const QString& title, const QString& defaultPath);

// Copies an existing file to `destination`, a file name or a folder to copy into; missing
// folders are made. Unless `silent`, replacing an existing file is asked first.
void ShellCopyFile(WindowHandle owner, const QString& source, const QString& destination,
                   bool silent, const QString& progressTitle);

// Opens a document or starts a program: -1 when launched, else the shell's code (0 to 32).
std::int32_t LaunchProgram(WindowHandle owner, const QString& file, const QString& parameters,
                           const QString& folder, std::int32_t showCommand);

// A launcher's code as the launch operations return it: -1 when launched, else the code.
constexpr std::int32_t launchResult(int code) {
    return code > 32 ? -1 : code;
}

} // namespace fp::modShellFileDisk
