// A held target (the way a privileged write names the hosts file): its folder is held open and
// its name never followed, so that what was checked is what is written.
#include "platform/FileReader.h"
#include "platform/Files.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fp {
namespace {

namespace files = platform::files;
namespace replacement = platform::replacement;
using test::SandboxRoot;

class HeldTargetTest : public ::testing::Test {
protected:
    // The folders' real paths, so that no link of the machine's lies on the way.
    QString base() const { return QDir(sandbox.path()).canonicalPath(); }
    QString path(const char* name) const { return base() + QLatin1Char('/') + QLatin1String(name); }
    static QStringList namesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }
    static struct stat statusOf(const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info;
    }

    SandboxRoot sandbox;
};

// What each write does to a held target; `done` is the content it leaves from "old\n".
struct Write {
    const char* what;
    std::function<void(const files::Target&)> run;
    QByteArray done;
};

const Write kWrites[] = {
    {"replace",
     [](const files::Target& target) {
         replacement::BytesSource content("new\n");
         replacement::replace(target, content, files::Archive | files::ReadOnly);
     },
     "new\n"},
    {"append", [](const files::Target& target) { files::append(target, "added\n"); },
     "old\nadded\n"},
    {"set attributes",
     [](const files::Target& target) {
         files::setAttributes(target, files::Archive | files::ReadOnly);
     },
     "old\n"},
    {"create empty", [](const files::Target& target) { files::createEmpty(target); }, ""},
};

// The folder is found once: a folder renamed away afterwards, and another put at its name, do
// not move the write.
TEST_F(HeldTargetTest, AHeldTargetIsWrittenInTheFolderItWasFoundIn) {
    for (const Write& write : kWrites) {
        const QString folder = path("etc"), moved = path("etc-moved");
        ASSERT_TRUE(QDir().mkpath(folder));
        SandboxRoot::write(folder + QStringLiteral("/hosts"), "old\n");
        const files::Target target = files::Target::exactly(folder + QStringLiteral("/hosts"));
        ASSERT_TRUE(QDir().rename(folder, moved));
        ASSERT_TRUE(QDir().mkpath(folder));
        SandboxRoot::write(folder + QStringLiteral("/hosts"), "other\n");

        write.run(target);
        EXPECT_EQ(SandboxRoot::read(moved + QStringLiteral("/hosts")), write.done) << write.what;
        EXPECT_EQ(namesIn(moved), QStringList{QStringLiteral("hosts")}) << write.what;
        EXPECT_EQ(SandboxRoot::read(folder + QStringLiteral("/hosts")), "other\n") << write.what;
        EXPECT_EQ(namesIn(folder), QStringList{QStringLiteral("hosts")}) << write.what;
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir(moved).removeRecursively());
    }
}

// A symbolic link put at a held name is refused as no regular file, and the file it leads to
// keeps its content, mode and inode.
TEST_F(HeldTargetTest, ALinkAtAHeldNameIsNeverFollowed) {
    const QString elsewhere = path("user"), theirs = path("user/hosts");
    ASSERT_TRUE(QDir().mkpath(elsewhere) && QDir().mkpath(path("etc")));
    SandboxRoot::write(theirs, "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0644), 0);
    const struct stat before = statusOf(theirs);
    const files::Target target = files::Target::exactly(path("etc/hosts"));
    ASSERT_TRUE(QFile::link(theirs, path("etc/hosts")));

    for (const Write& write : kWrites) {
        try {
            write.run(target);
            ADD_FAILURE() << write.what << " went through the link";
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), 75)
                << write.what << ": " << qPrintable(failure.description());
        }
    }
    EXPECT_THROW(files::FileReader::open(target), RuntimeError);
    EXPECT_THROW(files::attributes(target), RuntimeError);
    EXPECT_FALSE(files::stampOf(target).has_value());
    EXPECT_TRUE(files::fileExists(target)); // a name, though nothing to write

    EXPECT_EQ(SandboxRoot::read(theirs), "old\n");
    const struct stat after = statusOf(theirs);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(namesIn(elsewhere), QStringList{QStringLiteral("hosts")});
    EXPECT_EQ(namesIn(path("etc")), QStringList{QStringLiteral("hosts")});
    EXPECT_TRUE(QFileInfo(path("etc/hosts")).isSymLink());
}

// A filter that answers ENOSYS for openat2, as the kernels before 5.6 and the older container
// profiles do; for this process and its children only.
bool withoutOpenat2(QString& reason) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        reason = test::systemError("no system call filter here");
        return false;
    }
    return true;
}

// The folder of a held target is opened without following a link on the way, by openat2
// where the kernel has it and name by name where it does not; the same either way.
TEST_F(HeldTargetTest, ALinkOnTheWayToAHeldTargetIsRefused) {
    ASSERT_TRUE(QDir().mkpath(path("real/etc")));
    SandboxRoot::write(path("real/etc/hosts"), "old\n");
    ASSERT_TRUE(QFile::link(path("real"), path("linked")));
    ASSERT_TRUE(QFile::link(path("real/etc"), path("real/linked-etc")));
    const auto check = [&] {
        struct Case {
            const char* path;
            bool refused;
        };
        for (const Case c : {Case{"real/etc/hosts", false}, Case{"real/../real/etc/hosts", false},
                             Case{"linked/etc/hosts", true}, Case{"real/linked-etc/hosts", true}}) {
            try {
                const files::Target target = files::Target::exactly(path(c.path));
                EXPECT_FALSE(c.refused) << c.path;
                EXPECT_EQ(files::FileReader::open(target).stamp().size, 4) << c.path;
            } catch (const RuntimeError& failure) {
                EXPECT_TRUE(c.refused) << c.path << ": " << qPrintable(failure.description());
                EXPECT_EQ(failure.number(), 76) << c.path;
            }
        }
    };
    check();
    test::runInChildProcess(
        [&] {
            ASSERT_EQ(::syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0), -1);
            ASSERT_EQ(errno, ENOSYS);
            check();
        },
        withoutOpenat2);
}

} // namespace
} // namespace fp
