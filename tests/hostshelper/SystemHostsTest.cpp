// The helper as pkexec starts it: as root, without a sandbox, on the system's /etc. Each test
// runs in a child process with a mount namespace of its own, where /etc is an overlay whose
// changes land in a temporary folder: the machine's own files are never touched. The tests
// skip, with a message, where they are not run as root or no namespace can be made.
#include "sites/HostsRequest.h"
#include "support/InterruptedWrite.h"
#include "support/PrivateEtc.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::test {
namespace {

namespace request = sites::HostsRequest;
using request::Operation;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString& path, const QByteArray& content, mode_t mode = 0644) {
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
        << path.toStdString();
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

struct stat statusOf(const char* path) {
    struct stat info {};
    ::lstat(path, &info);
    return info;
}

// The helper started directly as root, with no sandbox: it works on /etc.
class SystemHelper {
public:
    SystemHelper() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("FLEETPATH_ROOT"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(FLEETPATH_HOSTS_HELPER));
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(5000));
    }
    ~SystemHelper() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // One reply line; "(no reply)" when none comes within a few seconds (a helper that
    // blocks fails the test instead of hanging it).
    // A save names what the system's file holds now, as the program's saves do (never opening
    // what is no regular file: a pipe would block the test).
    QByteArray ask(Operation operation, const QByteArray& payload = {}) {
        QFile hosts(QStringLiteral("/etc/hosts"));
        const bool readable = QFileInfo(hosts).isFile() && hosts.open(QIODevice::ReadOnly);
        const QByteArray now = readable ? hosts.readAll() : QByteArray();
        m_process.write(
            request::encode({operation, payload, {now.size(), platform::ContentDigest::of(now)}})
                .join());
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return "(no reply)";
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

class SystemHostsTest : public ::testing::Test {
protected:
    // Runs `body` as root in a child process whose /etc is a private overlay, with
    // /etc/hosts holding kHosts.
    // /etc/hosts holding kHosts. Every call starts from the machine's /etc again.
    static void onPrivateEtc(const std::function<void()>& body) {
        QTemporaryDir layers;
        ASSERT_TRUE(layers.isValid());
        runInChildProcess(body, [&](QString& reason) {
            if (!privateEtcInOwnMountNamespace(layers.path(), reason))
                return false;
            QFile::remove(QStringLiteral("/etc/hosts"));
            writeFile(QStringLiteral("/etc/hosts"), kHosts);
            return true;
        });
    }

    static constexpr char kHosts[] = "127.0.0.1\tlocalhost\n";
};

TEST_F(SystemHostsTest, TheHelperWritesExactlyTheSystemsHostsFile) {
    onPrivateEtc([] {
        writeFile(QStringLiteral("/etc/HOSTS"), "stray\n");
        writeFile(QStringLiteral("/etc/hosts.lit"), "stray list\n");
        writeFile(QStringLiteral("/etc/Hosts.lit"), "10.1.1.1\tother\t#\r\n");
        SystemHelper helper;
        const QByteArray saved = "127.0.0.1\tlocalhost\r\n10.0.0.1\tsaved\t#\r\n";
        EXPECT_EQ(helper.ask(Operation::Save, saved), "OK");
        EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), saved);
        EXPECT_EQ(helper.ask(Operation::Append, "10.0.0.2\tadded\t"), "OK");
        EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")),
                  saved + "10.0.0.2\tadded\t# - Ombrel Fleetpath\r\n");
        EXPECT_EQ(helper.ask(Operation::Restore), "OK");
        EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), "10.1.1.1\tother\t#\r\n");
        EXPECT_EQ(readFile(QStringLiteral("/etc/hosts.lit")), "stray list\n");

        ASSERT_TRUE(QFile::remove(QStringLiteral("/etc/hosts")));
        EXPECT_EQ(helper.ask(Operation::Create), "OK");
        EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), "");
        EXPECT_FALSE(QFile::exists(QStringLiteral("/etc/Hosts")));
        EXPECT_EQ(readFile(QStringLiteral("/etc/HOSTS")), "stray\n");
    });
}

// A link at /etc/hosts is followed only when root alone may change every folder on the way,
// the link and the file it leads to; otherwise nothing is written and the target keeps its
// content and mode.
TEST_F(SystemHostsTest, ALinkIsFollowedOnlyThroughWhatOnlyRootMayChange) {
    // Below /tmp, which everyone may write.
    const QTemporaryDir outside;
    struct Case {
        const char* what;
        QString target;
        std::function<void()> make;
        bool followed;
    };
    const auto file = [](const QString& path, uid_t owner, mode_t mode) {
        return [=] {
            QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
            writeFile(path, "secret\n", mode);
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, 0), 0);
        };
    };
    const auto folder = [](const char* path, uid_t owner, mode_t mode) {
        ::mkdir(path, mode);
        ::chmod(path, mode);
        ASSERT_EQ(::chown(path, owner, 0), 0);
    };
    const Case cases[] = {
        {"a root file in a root folder", QStringLiteral("/etc/fp/root/hosts"),
         [&] {
             folder("/etc/fp", 0, 0755);
             folder("/etc/fp/root", 0, 0755);
             file(QStringLiteral("/etc/fp/root/hosts"), 0, 0644)();
         },
         true},
        {"a file in a folder its group may write", QStringLiteral("/etc/fp/group/shadow"),
         [&] {
             folder("/etc/fp", 0, 0755);
             folder("/etc/fp/group", 0, 0775);
             file(QStringLiteral("/etc/fp/group/shadow"), 0, 0640)();
         },
         false},
        {"a file in a folder of another user", QStringLiteral("/etc/fp/user/shadow"),
         [&] {
             folder("/etc/fp", 0, 0755);
             folder("/etc/fp/user", kUnprivilegedId, 0755);
             file(QStringLiteral("/etc/fp/user/shadow"), 0, 0640)();
         },
         false},
        {"a file of another user", QStringLiteral("/etc/fp/theirs"),
         [&] {
             folder("/etc/fp", 0, 0755);
             file(QStringLiteral("/etc/fp/theirs"), kUnprivilegedId, 0644)();
         },
         false},
        {"a file others may write", QStringLiteral("/etc/fp/open"),
         [&] {
             folder("/etc/fp", 0, 0755);
             file(QStringLiteral("/etc/fp/open"), 0, 0646)();
         },
         false},
        {"a file below a folder everyone may write", outside.path() + QStringLiteral("/shadow"),
         file(outside.path() + QStringLiteral("/shadow"), 0, 0640), false},
    };
    for (const Case& c : cases) {
        onPrivateEtc([&] {
            c.make();
            ASSERT_TRUE(QFile::remove(QStringLiteral("/etc/hosts")));
            ASSERT_TRUE(QFile::link(c.target, QStringLiteral("/etc/hosts")));
            const QByteArray target = QFile::encodeName(c.target);
            const mode_t mode = statusOf(target.constData()).st_mode & 07777;
            SystemHelper helper;
            const QByteArray saved = helper.ask(Operation::Save, "10.0.0.1\tsaved\t#\r\n");
            const QByteArray appended = helper.ask(Operation::Append, "10.0.0.2\tadded\t");
            EXPECT_TRUE(S_ISLNK(statusOf("/etc/hosts").st_mode)) << c.what;
            if (c.followed) {
                EXPECT_EQ(saved, "OK") << c.what;
                EXPECT_EQ(appended, "OK") << c.what;
                EXPECT_EQ(readFile(c.target),
                          "10.0.0.1\tsaved\t#\r\n10.0.0.2\tadded\t# - Ombrel Fleetpath\r\n")
                    << c.what;
                return;
            }
            EXPECT_TRUE(saved.startsWith("ERROR 70 ")) << c.what << ": " << saved.toStdString();
            EXPECT_TRUE(appended.startsWith("ERROR 70 ")) << c.what;
            EXPECT_EQ(readFile(c.target), "secret\n") << c.what;
            EXPECT_EQ(statusOf(target.constData()).st_mode & 07777, mode) << c.what;
        });
    }
}

// A pipe or a folder at /etc/hosts is refused at once, and keeps its mode.
TEST_F(SystemHostsTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    for (const bool pipe : {true, false}) {
        onPrivateEtc([&] {
            ASSERT_TRUE(QFile::remove(QStringLiteral("/etc/hosts")));
            ASSERT_EQ(pipe ? ::mkfifo("/etc/hosts", 0644) : ::mkdir("/etc/hosts", 0555), 0);
            const mode_t mode = statusOf("/etc/hosts").st_mode;
            SystemHelper helper;
            for (const Operation operation :
                 {Operation::Append, Operation::Save, Operation::Create, Operation::Repair}) {
                const QByteArray payload =
                    operation == Operation::Append ? "10.0.0.2\tadded\t" : QByteArray();
                const QByteArray reply = helper.ask(operation, payload);
                EXPECT_TRUE(reply.startsWith("ERROR 75 ")) << reply.data();
                EXPECT_EQ(statusOf("/etc/hosts").st_mode, mode) << (pipe ? "pipe" : "folder");
            }
        });
    }
}

// An edit made after an interrupted write is never undone by the recovery that runs before
// the next write, however recent; the content from before the write is set aside instead.
TEST_F(SystemHostsTest, ANewerEditIsKeptAndTheBackupSetAside) {
    struct Case {
        const char* what;
        bool journal; // a backup alone is what an earlier version left
    };
    for (const Case c : {Case{"with a journal", true}, Case{"a backup alone", false}}) {
        onPrivateEtc([&] {
            InterruptedWrite{kHosts, "10.0.0.9\tcut\t#\r\n", 6}.leaveAt(
                QStringLiteral("/etc/hosts"));
            if (!c.journal) {
                QFile::remove(QStringLiteral("/etc/hosts.fleetpath-journal"));
                QFile::remove(QStringLiteral("/etc/hosts.fleetpath-new"));
            }
            writeFile(QStringLiteral("/etc/hosts"), "10.9.9.9\tedited-by-hand\n");
            SystemHelper helper;
            const QByteArray reply = helper.ask(Operation::Append, "10.0.0.2\tadded\t");
            EXPECT_TRUE(reply.startsWith("ERROR 75 ") &&
                        reply.contains("/etc/hosts.fleetpath-kept"))
                << c.what << ": " << reply.toStdString();
            EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), "10.9.9.9\tedited-by-hand\n");
            EXPECT_EQ(readFile(QStringLiteral("/etc/hosts.fleetpath-kept")), kHosts);
            // The next write goes ahead on the edited file, in its line ends.
            EXPECT_EQ(helper.ask(Operation::Append, "10.0.0.2\tadded\t"), "OK");
            EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")),
                      "10.9.9.9\tedited-by-hand\n10.0.0.2\tadded\t# - Ombrel Fleetpath\n");
        });
    }
}

} // namespace
} // namespace fp::test
