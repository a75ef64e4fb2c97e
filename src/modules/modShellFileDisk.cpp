/*
 * Wraps the platform's special-folder lookup, folder picker, file copy and launcher in the
 * module's free functions. Each call runs its work through `runShowingFailure`, which shows a
 * failure titled with the function's name. The call then returns whatever its result variable
 * held, which is "" or 0 after a failure. The fourteen special-folder getters differ only in the
 * CSIDL they pass to `shellFolderLocation`. The getters, the copy and the launch all ignore the
 * owner window.
 */
#include "modules/modShellFileDisk.h"

#include "modules/AdapterFailure.h"
#include "platform/FileDialogs.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace fp::modShellFileDisk {

namespace {

const QString kErrorPrefix = QStringLiteral("Error: ");

QString shellFolderLocation(const char* member, int csidl) {
    QString path;
    // `member` only names the failure; after a failure `path` stays empty.
    modules::runShowingFailure(QString::fromLatin1(member), kErrorPrefix,
                               [&] { path = platform::specialFolderPath(csidl); });
    return path;
}

QString cutAtFirstNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    // For example, "C:\Docs", NUL, "junk" gives "C:\Docs"; text without a NUL is returned whole.
    return nul < 0 ? text : text.left(nul);
}

bool confirmReplace(const QString& target) {
    const QString text = QStringLiteral("This folder already contains a file named '") +
                         QFileInfo(target).fileName() +
                         QStringLiteral("'.\n\nWould you like to replace the existing file?");
    // Only an explicit Yes allows the replace; any other answer cancels the copy.
    return platform::messageBox().show(
               QStringLiteral("Confirm File Replace"), text, platform::MessageIcon::Question,
               platform::MessageButtons::YesNo) == platform::MessageResult::Yes;
}

} // namespace

QString GetShellFavoritesLocation(WindowHandle) {
    return shellFolderLocation("GetShellFavoritesLocation", platform::CSIDL_FAVORITES);
}
QString GetShellCommonProgramsLocation(WindowHandle) {
    return shellFolderLocation("GetShellCommonProgramsLocation", platform::CSIDL_COMMON_PROGRAMS);
}
QString GetShellCommonStartupLocation(WindowHandle) {
    return shellFolderLocation("GetShellCommonStartupLocation", platform::CSIDL_COMMON_STARTUP);
}
QString GetShellProgramsLocation(WindowHandle) {
    return shellFolderLocation("GetShellProgramsLocation", platform::CSIDL_PROGRAMS);
}
QString GetShellStartMenuLocation(WindowHandle) {
    return shellFolderLocation("GetShellStartMenuLocation", platform::CSIDL_STARTMENU);
}
QString GetShellStartupLocation(WindowHandle) {
    return shellFolderLocation("GetShellStartupLocation", platform::CSIDL_STARTUP);
}
QString GetShellDesktopDirectoryLocation(WindowHandle) {
    return shellFolderLocation("GetShellDesktopDirectoryLocation",
                               platform::CSIDL_DESKTOPDIRECTORY);
}
QString GetShellCommonStartMenuLocation(WindowHandle) {
    return shellFolderLocation("GetShellCommonStartMenuLocation", platform::CSIDL_COMMON_STARTMENU);
}
QString GetShellFontsLocation(WindowHandle) {
    return shellFolderLocation("GetShellFontsLocation", platform::CSIDL_FONTS);
}
QString GetShellAppdataLocation(WindowHandle) {
    return shellFolderLocation("GetShellAppdataLocation", platform::CSIDL_APPDATA);
}
QString GetShellPersonalLocation(WindowHandle) {
    return shellFolderLocation("GetShellPersonalLocation", platform::CSIDL_PERSONAL);
}
QString GetShellTemplatesLocation(WindowHandle) {
    return shellFolderLocation("GetShellTemplatesLocation", platform::CSIDL_TEMPLATES);
}
QString GetShellDesktopLocation(WindowHandle) {
    return shellFolderLocation("GetShellDesktopLocation", platform::CSIDL_DESKTOP);
}
QString GetShellCommonDesktopDirectoryLocation(WindowHandle) {
    return shellFolderLocation("GetShellCommonDesktopDirectoryLocation",
                               platform::CSIDL_COMMON_DESKTOPDIRECTORY);
}

QString BrowseForFolder(WindowHandle owner, const QString& title, const QString& defaultPath) {
    QString path;
    modules::runShowingFailure(QStringLiteral("BrowseForFolder"), kErrorPrefix, [&] {
        // The picker starts at the desktop rather than at `defaultPath`, which serves only as the
        // answer for a cancel.
        const QString desktop = platform::specialFolderPath(platform::CSIDL_DESKTOP);
        const QString chosen =
            cutAtFirstNul(platform::fileDialogs().browseForFolder(owner, title, desktop));
        // A cancel, seen as an empty path, gives `defaultPath`. A failure gives "" instead, since
        // `path` is then never assigned.
        path = chosen.isEmpty() ? defaultPath : chosen;
    });
    return path;
}

void ShellCopyFile(WindowHandle, const QString& source, const QString& destination, bool silent,
                   const QString&) {
    modules::runShowingFailure(QStringLiteral("ShellCopyFile"), kErrorPrefix, [&] {
        // A missing source ends the copy without a message.
        if (!platform::files::fileExists(source))
            return;
        // An existing folder receives the source's name: "C:\a\b.txt" copied into folder "D:\x"
        // targets "b.txt" inside "D:\x". Any other destination is itself the target file path.
        const QString target = platform::files::folderExists(destination)
                                   ? platform::joinPath(destination, QFileInfo(source).fileName())
                                   : destination;
        // When `silent` is true, an existing target is replaced without asking.
        if (!silent && platform::files::fileExists(target) && !confirmReplace(target))
            return;
        // A folder that cannot be made shows as the copy's own failure.
        QDir().mkpath(QFileInfo(target).absolutePath());
        platform::files::copy(source, target);
    });
}

std::int32_t LaunchProgram(WindowHandle, const QString& file, const QString& parameters,
                           const QString& folder, std::int32_t) {
    std::int32_t result = 0;
    modules::runShowingFailure(QStringLiteral("LaunchProgram"), QStringLiteral("Damnit: "), [&] {
        const int code =
            platform::launcher().execute(QStringLiteral("Open"), file, parameters, folder);
        // Codes above 32 mean launched and become -1, so 33 gives -1 and 5 stays 5; a thrown
        // failure leaves 0.
        result = launchResult(code);
    });
    return result;
}

} // namespace fp::modShellFileDisk
