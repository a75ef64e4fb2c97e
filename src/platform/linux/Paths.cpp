/*
 * Works out the folders and files the program uses on Linux, moving each into a sandbox folder
 * when FLEETPATH_ROOT names one. Most public functions ask sandboxRoot first. It rechecks the
 * variable through plain::checkSandbox on every call and throws a permission error when the
 * sandbox is refused. Without a sandbox, paths come from /etc, XDG variables, HOME or the password
 * database, and the executable's location. placesFor decides whether the program runs installed,
 * which puts its writable state under the XDG state home and its data under share.
 */
#include "platform/Paths.h"

#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/PlainSystem.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace fp::platform {

namespace {

// A lone '/' stays intact: '/a//' becomes '/a', and '/' stays '/'.
QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString inSandbox(const char* folder) {
    return sandboxRoot() + QLatin1Char('/') + QLatin1String(folder);
}

// Follows the /proc/self/exe link to the running executable and returns the folder that holds it.
QString executableFolder() {
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    return withoutTrailingSeparator(QFileInfo(executable.symLinkTarget()).absolutePath());
}

QString stateHome() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative values are invalid by the base-directory rules and are ignored.
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return withoutTrailingSeparator(state);
    // Unset or empty values also fall back here.
    return homeFolder() + QStringLiteral("/.local/state");
}

// Nothing when the variable is unset or empty, which callers take as no sandbox.
std::optional<plain::SandboxCheck> sandboxCheck() {
    const QByteArray root = qgetenv("FLEETPATH_ROOT");
    if (root.isEmpty())
        return std::nullopt;
    return plain::checkSandbox(std::string_view(root.constData(), root.size()));
}

} // namespace

// Empty means no sandbox. A refused root throws instead of returning empty, so it does not fall
// through to system paths.
QString sandboxRoot() {
    const std::optional<plain::SandboxCheck> check = sandboxCheck();
    if (!check)
        return {};
    if (!check->accepted())
        throw RuntimeError(err::PermissionDenied, QString::fromStdString(check->refusal));
    return QFile::decodeName(QByteArray::fromStdString(check->folder));
}

// Gives the refusal text without the throw that sandboxRoot would raise.
std::optional<QString> sandboxRefusal() {
    const std::optional<plain::SandboxCheck> check = sandboxCheck();
    if (!check || check->accepted())
        return std::nullopt;
    return QString::fromStdString(check->refusal);
}

QString windowsDirectory() {
    return sandboxRoot().isEmpty() ? QStringLiteral("/etc") : inSandbox("windows");
}

QString hostsFile() {
    if (sandboxRoot().isEmpty())
        return QStringLiteral("/etc/hosts");
    return files::resolve(inSandbox("windows"), QStringLiteral("Hosts"));
}

QString otherHostsList() {
    if (sandboxRoot().isEmpty())
        return QStringLiteral("/etc/Hosts.lit");
    return files::resolve(inSandbox("windows"), QStringLiteral("Hosts.lit"));
}

// Counts as installed when share/fleetpath exists beside the executable's folder, or when that
// folder is not writable. For /usr/bin, data is /usr/share/fleetpath and the program folder is the
// state home plus /fleetpath. A writable folder without share data runs in place and serves as
// both.
ProgramPlaces placesFor(const QString& executableFolder) {
    const QString installedData =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/fleetpath"));
    const bool installed = QFileInfo(installedData).isDir() ||
                           ::access(QFile::encodeName(executableFolder).constData(), W_OK) != 0;
    if (!installed)
        return {executableFolder, executableFolder};
    return {stateHome() + QStringLiteral("/fleetpath"), installedData};
}

QString programFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("program");
    const QString folder = placesFor(executableFolder()).program;
    // The state folder of an installed program is made on first use.
    QDir().mkpath(folder);
    return folder;
}

QString dataFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("program");
    return placesFor(executableFolder()).data;
}

QString helpDocument() {
    return dataFolder() + QStringLiteral("/help/index.html");
}

QString libraryProgram(const QString& name) {
    const std::string program = plain::libraryProgram(QFile::encodeName(name).toStdString());
    return QFile::decodeName(QByteArray::fromStdString(program));
}

QString hostsHelperProgram() {
    return libraryProgram(QStringLiteral("fleetpath-hosts-helper"));
}

QString homeFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("home");
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        // The password entry for the real user id is used only when HOME is empty; if that lookup
        // fails too, the result is empty.
        if (const passwd* user = ::getpwuid(::getuid()))
            home = QString::fromUtf8(user->pw_dir);
    }
    return withoutTrailingSeparator(home);
}

QString registryFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("registry");
    // Empty or unset falls back to .config under homeFolder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = homeFolder() + QStringLiteral("/.config");
    return withoutTrailingSeparator(config) + QStringLiteral("/fleetpath");
}

QString temporaryFolder() {
    if (sandboxRoot().isEmpty())
        return QDir::tempPath();
    const QString folder = inSandbox("tmp");
    QDir().mkpath(folder);
    return folder;
}

QString currentDirectory() {
    return QDir::currentPath();
}

// Avoids a doubled separator: ('/', 'a') gives '/a', and ('/tmp', 'a') gives '/tmp/a'.
QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace fp::platform
