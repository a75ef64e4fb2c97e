#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace fp::test {

// A fresh FLEETPATH_ROOT for one test, with its windows, program, home and registry
// folders, removed afterwards.
class SandboxRoot {
public:
    SandboxRoot();
    ~SandboxRoot();
    SandboxRoot(const SandboxRoot&) = delete;
    SandboxRoot& operator=(const SandboxRoot&) = delete;

    QString path() const { return m_dir.path(); }
    QString windows() const { return path() + QStringLiteral("/windows"); }
    QString program() const { return path() + QStringLiteral("/program"); }
    QString home() const { return path() + QStringLiteral("/home"); }
    QString registry() const { return path() + QStringLiteral("/registry"); }

    // Writes and reads whole files by path.
    static void write(const QString& path, const QByteArray& bytes);
    static QByteArray read(const QString& path);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRoot;
};

} // namespace fp::test
