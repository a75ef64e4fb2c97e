#include "update/UpdateFiles.h"

#include "modules/modShellFileDisk.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "update/Download.h"

#include <QFile>

// The resource lives in a static library: referencing its initialiser keeps it linked in.
static void initialiseUpdaterResource() {
    Q_INIT_RESOURCE(updater_resource);
}

namespace fp::update {

namespace files = platform::files;

namespace {

QString inProgramFolder(const char* name) {
    return files::resolve(platform::programFolder(), QLatin1String(name));
}

// A message of a few lines at most; anything longer is not the updater's.
constexpr qint64 kMessageLimit = 4096;

QByteArray updaterBytes() {
    initialiseUpdaterResource();
    QFile resource{QLatin1String(kUpdaterResource)};
    if (!resource.open(QIODevice::ReadOnly))
        throw RuntimeError(err::FileNotFound,
                           QStringLiteral("The updater is missing from the program"));
    return resource.readAll();
}

// Copies that the updater made of a verified patch to run it.
bool isVerifiedCopy(const QString& name) {
    return name.startsWith(QLatin1String("FPTUpdate.verified."), Qt::CaseInsensitive);
}

} // namespace

QString patchPath() {
    return inProgramFolder(kPatchName);
}

QString signaturePathFor(const QString& path) {
    return path + QLatin1String(kSignatureSuffix);
}

bool handOffUpdate(platform::WindowHandle owner) {
    const QString patch = inProgramFolder(kPatchLookupName);
    if (!files::fileExists(patch))
        return false;
    const QString updater = inProgramFolder(kUpdaterName);
    files::replaceContents(updater, updaterBytes());
    files::setExecutable(updater);
    modShellFileDisk::LaunchProgram(owner, updater, QString(), QString(), platform::SW_SHOWNORMAL);
    return true;
}

void removeUpdateLeftovers() {
    const QString patch = QLatin1String(kPatchLookupName);
    const QString setup = QLatin1String(kSetupName);
    // Each name is matched without regard to case, as the files may have been stored.
    const QString leftovers[] = {patch, signaturePathFor(patch), QLatin1String(kUpdaterName),
                                 PendingDownload::temporaryPathFor(patch),
                                 PendingDownload::temporaryPathFor(setup)};
    const QString folder = platform::programFolder();
    for (const QString& name : leftovers)
        files::removeIfExists(files::resolve(folder, name));
    for (const QString& name : files::list(folder))
        if (isVerifiedCopy(name))
            files::removeIfExists(platform::joinPath(folder, name));
}

QString takeUpdaterMessage() {
    const QString path = inProgramFolder(kUpdaterMessageName);
    if (!files::fileExists(path))
        return {};
    QFile file(path);
    QString message;
    if (file.open(QIODevice::ReadOnly))
        message = QString::fromUtf8(file.read(kMessageLimit)).trimmed();
    file.close();
    files::removeIfExists(path);
    return message;
}

} // namespace fp::update
