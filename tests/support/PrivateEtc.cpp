/*
 * Gives the calling process its own mount namespace and lays an overlay on /etc there, so that
 * writes to /etc land in the upper folder under layers. Each step that fails sets reason and
 * returns false.
 */
#include "support/PrivateEtc.h"

#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fp::test {

bool privateEtcInOwnMountNamespace(const QString& layers, QString& reason) {
    if (::geteuid() != 0) {
        reason = QStringLiteral("runs as root only, on a private copy of /etc");
        return false;
    }
    // The new namespace holds only for this process and the processes it starts afterwards.
    if (::unshare(CLONE_NEWNS) != 0) {
        reason = systemError("no mount namespace here (unshare)");
        return false;
    }
    const QByteArray options = "lowerdir=/etc,upperdir=" + QFile::encodeName(layers) +
                               "/upper,workdir=" + QFile::encodeName(layers) + "/work";
    // overlayfs needs upperdir and workdir to exist before the mount.
    QDir().mkpath(layers + QStringLiteral("/upper"));
    QDir().mkpath(layers + QStringLiteral("/work"));
    // If mounts stayed shared, the overlay could propagate back into the namespace this process
    // came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = systemError("cannot make the mounts private");
        return false;
    }
    if (::mount("overlay", "/etc", "overlay", 0, options.constData()) != 0) {
        reason = systemError("cannot lay an overlay over /etc here");
        return false;
    }
    return true;
}

} // namespace fp::test
