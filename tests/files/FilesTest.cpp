#include "platform/Files.h"
#include "platform/RuntimeError.h"
#include "support/FileSizeLimit.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    // A file that is a mount point cannot be renamed over, like /etc/hosts in a container. Its
    // owner, an ordinary user, keeps it read-only.
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "mounted\r\n");
    ::chmod(file("mounted").toUtf8().constData(), 0444);
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            files::replaceContents(file("Hosts"), "new content\r\n",
                                   files::Archive | files::ReadOnly);
            EXPECT_EQ(modeOf(file("Hosts")), 0444u);
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(file("mounted"), file("Hosts"), reason);
        });
    if (IsSkipped())
        return;
    // The write went through the mount into the file behind it, and the backup is gone.
    EXPECT_EQ(SandboxRoot::read(file("mounted")), "new content\r\n");
    EXPECT_EQ(modeOf(file("mounted")), 0444u);
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Hosts"), QStringLiteral("mounted")}));
}

TEST_F(FilesTest, AWriteInPlaceNeverTakesTheBackupOfAnotherRunningWrite) {
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "half wri");
    SandboxRoot::write(files::backupPathOf(file("Hosts")), "theirs\r\n");
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            // Another process is writing in place: it holds its backup.
            const int held =
                ::open(files::backupPathOf(file("Hosts")).toUtf8().constData(), O_RDONLY);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            const pid_t writer = ::fork();
            if (writer == 0) {
                try {
                    files::replaceContents(file("Hosts"), "mine\r\n");
                } catch (const RuntimeError& failure) {
                    ::_exit(failure.description().contains(QStringLiteral("under way")) ? 0 : 2);
                }
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(writer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            ::close(held);
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(file("mounted"), file("Hosts"), reason);
        });
    if (IsSkipped())
        return;
    EXPECT_EQ(SandboxRoot::read(file("mounted")), "half wri");
    EXPECT_EQ(SandboxRoot::read(files::backupPathOf(file("Hosts"))), "theirs\r\n");
}

TEST_F(FilesTest, AWriteThatCannotBeMadeSafeIsRefusedWithItsReason) {
    // The folder takes no new file: no temporary file, and no backup for a write in place.
    SandboxRoot::write(file("Hosts"), "old\r\n");
    ::chmod(sandbox.windows().toUtf8().constData(), 0555);
    test::runAsOrdinaryUser(sandbox.path(), [&] {
        try {
            files::replaceContents(file("Hosts"), "new\r\n");
            ADD_FAILURE() << "the file was written without a backup";
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), 70);
            EXPECT_TRUE(failure.description().contains(QStringLiteral("cannot be replaced safely")))
                << failure.description().toStdString();
        }
        EXPECT_EQ(SandboxRoot::read(file("Hosts")), "old\r\n");
    });
    ::chmod(sandbox.windows().toUtf8().constData(), 0755);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(FilesTest, ASymbolicLinkIsFollowedAndItsTargetReplacedInItsOwnFolder) {
    const QString real = sandbox.path() + QStringLiteral("/etc");
    QDir().mkpath(real);
    SandboxRoot::write(real + QStringLiteral("/hosts"), "old\r\n");
    ::chmod((real + QStringLiteral("/hosts")).toUtf8().constData(), 0640);
    for (const QString& target :
         {QStringLiteral("../etc/hosts"), real + QStringLiteral("/hosts")}) {
        QFile::remove(file("Hosts"));
        ASSERT_TRUE(QFile::link(target, file("Hosts")));
        files::replaceContents(file("Hosts"), "new " + target.toUtf8() + "\r\n",
                               files::Archive | files::ReadOnly);
        EXPECT_EQ(QFileInfo(file("Hosts")).symLinkTarget(), real + QStringLiteral("/hosts"));
        EXPECT_EQ(SandboxRoot::read(real + QStringLiteral("/hosts")),
                  "new " + target.toUtf8() + "\r\n");
        EXPECT_EQ(modeOf(real + QStringLiteral("/hosts")), 0440u);
        EXPECT_EQ(QDir(real).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("hosts")});
        ::chmod((real + QStringLiteral("/hosts")).toUtf8().constData(), 0640);
    }
}

// A process that has ended, so its id names no live process.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(FilesTest, LeftoverTemporaryFilesAreRemovedUnlessARunningSaveHoldsThem) {
    const QByteArray dead = QByteArray::number(endedProcess());
    const QByteArray self = QByteArray::number(::getpid());
    struct Case {
        QByteArray name;
        bool held; // locked by an open save
        bool removed;
    };
    const Case cases[] = {
        {".Hosts.fleetpath-" + dead + ".a1B2c3", false, true},
        {".Hosts.fleetpath-" + self + ".d4E5f6", false, true},
        {".Hosts.fleetpath-" + self + ".g7H8i9", true, false},
        {".Hosts.fleetpath-1.j0K1l2", false, false}, // a live process still between its steps
        {".Hosts.XYZ123", false, false},             // not the program's own
        {".Other.fleetpath-" + dead + ".m3N4o5", false, false},
        {".Hosts.fleetpath-" + dead + ".toolong7", false, false},
    };
    SandboxRoot::write(file("Hosts"), "old\r\n");
    std::vector<int> locks;
    for (const Case& c : cases) {
        SandboxRoot::write(file(c.name.constData()), "partial");
        if (c.held) {
            locks.push_back(::open(file(c.name.constData()).toUtf8().constData(), O_RDONLY));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    files::replaceContents(file("Hosts"), "new\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(file(c.name.constData())), !c.removed) << c.name.toStdString();
    for (const int fd : locks)
        ::close(fd);
}

TEST_F(FilesTest, AnInterruptedWriteInPlaceIsUndoneFromItsBackup) {
    const QByteArray old("127.0.0.1 localhost\r\n1.1.1.1\tkeep\t# - Ombrel Fleetpath\r\n");
    const QByteArray torn("127.0.0.1 localhost\r\n2.2.2.2\tne");
    struct Case {
        const char* what;
        QByteArray hosts;
        int secondsAfterBackup; // when the file was last written
        QByteArray expected;
        bool reported;
    };
    const Case cases[] = {
        {"a write cut short", torn, 0, old, false},
        {"a write finished but not yet tidied", "new\r\n", 1, old, false},
        {"killed before the write began", old, 0, old, false},
        {"changed by someone else long after", "edited later\r\n", 3600, "edited later\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : folderNames())
            QFile::remove(file(name.toUtf8().constData()));
        SandboxRoot::write(file("Hosts"), c.hosts);
        SandboxRoot::write(files::backupPathOf(file("Hosts")), old);
        ::chmod(file("Hosts").toUtf8().constData(), 0644);
        ::chmod(files::backupPathOf(file("Hosts")).toUtf8().constData(), 0444);
        const timespec now{::time(nullptr), 0};
        const timespec later{now.tv_sec + c.secondsAfterBackup, 0};
        const timespec backupTimes[2] = {now, now};
        const timespec hostsTimes[2] = {later, later};
        ::utimensat(AT_FDCWD, files::backupPathOf(file("Hosts")).toUtf8().constData(), backupTimes,
                    0);
        ::utimensat(AT_FDCWD, file("Hosts").toUtf8().constData(), hostsTimes, 0);

        bool reported = false;
        try {
            files::recoverInterruptedWrite(file("Hosts"));
        } catch (const RuntimeError& failure) {
            reported = true;
            EXPECT_TRUE(failure.description().contains(QStringLiteral("Hosts.fleetpath-kept")))
                << failure.description().toStdString();
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(SandboxRoot::read(file("Hosts")), c.expected);
        EXPECT_FALSE(QFile::exists(files::backupPathOf(file("Hosts"))));
        if (c.reported) {
            // Neither content is lost.
            EXPECT_EQ(SandboxRoot::read(file("Hosts.fleetpath-kept")), old);
        } else {
            // The mode the file had before the write, kept by its backup.
            EXPECT_EQ(modeOf(file("Hosts")), 0444u);
            EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
        }
    }
}

TEST_F(FilesTest, ABackupHeldByARunningWriteIsLeftAlone) {
    SandboxRoot::write(file("Hosts"), "half");
    SandboxRoot::write(files::backupPathOf(file("Hosts")), "old\r\n");
    const int held = ::open(files::backupPathOf(file("Hosts")).toUtf8().constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    files::recoverInterruptedWrite(file("Hosts"));
    ::close(held);
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "half");
    EXPECT_EQ(SandboxRoot::read(files::backupPathOf(file("Hosts"))), "old\r\n");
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
