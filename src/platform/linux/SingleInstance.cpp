/*
 * Keeps a second copy of the program from running with a lock file in the sandbox root when one is
 * set, otherwise in the runtime folder or the temp folder; acquire() tries once and never waits.
 */
#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QDir>
#include <QLockFile>

#include <unistd.h>

namespace fp::platform {

namespace {

QString lockPath() {
    if (!sandboxRoot().isEmpty())
        return sandboxRoot() + QStringLiteral("/fleetpath.lock");
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    // The user id in the name keeps users who share the temp folder from blocking one another.
    return folder + QStringLiteral("/fleetpath-%1.lock").arg(::getuid());
}

} // namespace

SingleInstance::SingleInstance() : m_lock(std::make_unique<QLockFile>(lockPath())) {
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    return m_lock->tryLock(0);
}

} // namespace fp::platform
