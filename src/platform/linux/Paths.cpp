#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace fp::platform {

namespace {

QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString inSandbox(const char* folder) {
    return sandboxRoot() + QLatin1Char('/') + QLatin1String(folder);
}

} // namespace

QString sandboxRoot() {
    return withoutTrailingSeparator(qEnvironmentVariable("FLEETPATH_ROOT"));
}

QString windowsDirectory() {
    return sandboxRoot().isEmpty() ? QStringLiteral("/etc") : inSandbox("windows");
}

QString programFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("program");
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    return withoutTrailingSeparator(QFileInfo(executable.symLinkTarget()).absolutePath());
}

QString homeFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("home");
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* user = ::getpwuid(::getuid()))
            home = QString::fromUtf8(user->pw_dir);
    }
    return withoutTrailingSeparator(home);
}

QString registryFolder() {
    if (!sandboxRoot().isEmpty())
        return inSandbox("registry");
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = homeFolder() + QStringLiteral("/.config");
    return withoutTrailingSeparator(config) + QStringLiteral("/fleetpath");
}

QString currentDirectory() {
    return QDir::currentPath();
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace fp::platform
