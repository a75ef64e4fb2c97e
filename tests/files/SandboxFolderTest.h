#pragma once

#include "support/SandboxRoot.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fp::test {

// A sandbox whose windows folder the file tests work in, with what they look at there.
class SandboxFolderTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    QString file(const char* name) const {
        return sandbox.windows() + QLatin1Char('/') + QLatin1String(name);
    }

    static mode_t modeOf(const QString& path) {
        struct stat info {};
        ::stat(path.toUtf8().constData(), &info);
        return info.st_mode & 07777;
    }
    // Names in the folder, so a leftover temporary file shows.
    QStringList folderNames() const {
        return QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace fp::test
