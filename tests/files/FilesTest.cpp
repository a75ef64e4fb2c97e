#include "platform/Files.h"
#include "platform/RuntimeError.h"
#include "support/FileSizeLimit.h"
#include "support/SandboxRoot.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fp {
namespace {

namespace files = platform::files;
using test::SandboxRoot;

class FilesTest : public ::testing::Test {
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

using test::FileSizeLimit;

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
    SandboxRoot::write(file("hosts"), "x");
    SandboxRoot::write(file("FPTUpdate.exe"), "x");
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("Hosts")), file("hosts"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("fptupdate.exe")),
              file("FPTUpdate.exe"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("hosts")), file("hosts"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("Hosts.lit")), file("Hosts.lit"));
    EXPECT_EQ(files::resolve(sandbox.path() + QStringLiteral("/none"), QStringLiteral("Hosts")),
              sandbox.path() + QStringLiteral("/none/Hosts"));
}

TEST_F(FilesTest, ExistenceMeansAFileNotAFolder) {
    SandboxRoot::write(file("Hosts"), "");
    EXPECT_TRUE(files::fileExists(file("Hosts")));
    EXPECT_FALSE(files::fileExists(sandbox.windows()));
    EXPECT_FALSE(files::fileExists(file("missing")));
    EXPECT_FALSE(files::fileExists(QString()));
}

TEST_F(FilesTest, AttributesMapOntoWritePermissions) {
    SandboxRoot::write(file("Hosts"), "");
    ::chmod(file("Hosts").toUtf8().constData(), 0664);
    files::setAttributes(file("Hosts"), files::Archive | files::ReadOnly);
    EXPECT_EQ(modeOf(file("Hosts")), 0444u);
    EXPECT_EQ(files::attributes(file("Hosts")), 33);
    files::setAttributes(file("Hosts"), files::Archive);
    EXPECT_EQ(modeOf(file("Hosts")), 0644u);
    EXPECT_EQ(files::attributes(file("Hosts")), 32);
    try {
        files::setAttributes(file("missing"), files::Archive);
        ADD_FAILURE();
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 53);
    }
}

TEST_F(FilesTest, ReplaceKeepsModeAndOwnerAndLeavesNoTemporaryFile) {
    SandboxRoot::write(file("Hosts"), "old\r\n");
    ::chmod(file("Hosts").toUtf8().constData(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file("Hosts").toUtf8().constData(), 1234, 4321), 0);
    }
    files::replaceContents(file("Hosts"), "new\r\n");
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "new\r\n");
    EXPECT_EQ(modeOf(file("Hosts")), 0640u);
    if (root) {
        struct stat info {};
        ::stat(file("Hosts").toUtf8().constData(), &info);
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 4321u);
    }
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(FilesTest, ReplaceThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    const QByteArray old(4096, 'o');
    SandboxRoot::write(file("Hosts"), old);
    try {
        FileSizeLimit limit(8192);
        files::replaceContents(file("Hosts"), QByteArray(100000, 'n'));
        ADD_FAILURE() << "the write beyond the limit succeeded";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 61);
    }
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(FilesTest, ProcessKilledWhileReplacingLeavesTheOldFileWhole) {
    const QByteArray old("127.0.0.1 localhost\r\n");
    SandboxRoot::write(file("Hosts"), old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel kills the child with SIGXFSZ in the middle of its write.
        rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{1000, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        files::replaceContents(file("Hosts"), QByteArray(50000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
}

TEST_F(FilesTest, AppendThatFailsLeavesNoHalfLine) {
    const QByteArray old("a\r\n");
    SandboxRoot::write(file("Hosts"), old);
    try {
        FileSizeLimit limit(100);
        files::append(file("Hosts"), QByteArray(500, 'x'));
        ADD_FAILURE();
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 61);
    }
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
}

TEST_F(FilesTest, RefusedRenameFallsBackToAWriteInPlace) {
    // A file that is a mount point cannot be renamed over, like /etc/hosts in a container.
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "mounted\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(file("mounted").toUtf8().constData(), file("Hosts").toUtf8().constData(),
                    nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        try {
            files::replaceContents(file("Hosts"), "new content\r\n");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The write went through the mount into the file behind it, and the backup is gone.
    EXPECT_EQ(SandboxRoot::read(file("mounted")), "new content\r\n");
    EXPECT_FALSE(QFile::exists(file("Hosts.fleetpath-backup")));
}

TEST_F(FilesTest, FailuresCarryTheirRunTimeNumbers) {
    SandboxRoot::write(sandbox.path() + QStringLiteral("/plain"), "x");
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    const Case cases[] = {
        {"read a missing file", [&] { files::readAll(file("missing")); }, 53},
        {"read a folder", [&] { files::readAll(sandbox.windows()); }, 75},
        {"write below a plain file",
         [&] { files::replaceContents(sandbox.path() + QStringLiteral("/plain/Hosts"), "x"); }, 76},
        {"delete a missing file", [&] { files::remove(file("missing")); }, 53},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), c.number) << c.what;
        }
    }
}

} // namespace
} // namespace fp
