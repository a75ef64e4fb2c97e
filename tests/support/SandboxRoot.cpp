/*
 * Gives each test a temporary folder with four subfolders and points FLEETPATH_ROOT at it; the
 * destructor removes the folder and puts the variable back as it was. write and read are
 * whole-file helpers that throw std::runtime_error on failure.
 */
#include "support/SandboxRoot.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace fp::test {

// The old value is captured before the constructor body replaces it.
SandboxRoot::SandboxRoot() : m_previousRoot(qgetenv("FLEETPATH_ROOT")) {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const char* folder : {"windows", "program", "home", "registry"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
}

SandboxRoot::~SandboxRoot() {
    // Files made read-only by a test must not keep the folder from being removed.
    QDir(m_dir.path()).removeRecursively();
    // When FLEETPATH_ROOT was unset before, it is unset again instead of being left empty.
    if (m_previousRoot.isEmpty())
        qunsetenv("FLEETPATH_ROOT");
    else
        qputenv("FLEETPATH_ROOT", m_previousRoot);
}

void SandboxRoot::write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Lifting the owner write bit first lets a test overwrite a file it made read-only; for a file
    // that does not exist yet, this has no effect.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray SandboxRoot::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace fp::test
