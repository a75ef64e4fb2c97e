// The whole privileged route as an installed program takes it: the real pkexec, asking a real
// polkitd over a system bus, starts the hosts helper once and the helper writes /etc/hosts.
// It runs as root only (root needs no password, so nothing waits for a person), in a child
// process with a mount namespace of its own: /etc is an overlay whose changes land in a
// temporary folder, and /run holds a private system bus that starts polkitd on demand. The
// machine's own /etc/hosts and its own system bus are never touched.
#include "platform/Elevation.h"
#include "sites/HostsRequest.h"
#include "support/PrivateEtc.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fp::test {
namespace {

namespace request = sites::HostsRequest;

const char* const kPolkitd = "/usr/lib/polkit-1/polkitd";
const char* const kBusSocket = "/run/dbus/system_bus_socket";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a /proc link names, such as "mnt:[4026531840]".
QByteArray linkText(const QString& path) {
    char target[256];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// The processes of this mount namespace whose command line mentions `name`.
QList<pid_t> processesNamed(const QByteArray& name) {
    const QByteArray ownNamespace = linkText(QStringLiteral("/proc/self/ns/mnt"));
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == ::getpid())
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        if (linkText(folder + QStringLiteral("/ns/mnt")) != ownNamespace)
            continue;
        if (readFile(folder + QStringLiteral("/cmdline")).contains(name))
            found.append(pid);
    }
    return found;
}

// A system bus of the child's own, with the system's configuration (which starts polkitd
// when pkexec asks for it); ended with the services it started.
class PrivateSystemBus {
public:
    bool start(QString& reason) {
        char program[] = "dbus-daemon";
        char system[] = "--system";
        char noFork[] = "--nofork";
        char noPidFile[] = "--nopidfile";
        char* argv[] = {program, system, noFork, noPidFile, nullptr};
        if (::posix_spawnp(&m_daemon, program, nullptr, nullptr, argv, environ) != 0) {
            reason = QStringLiteral("dbus-daemon could not be started");
            return false;
        }
        for (int i = 0; i < 100 && !QFile::exists(QLatin1String(kBusSocket)); ++i)
            QThread::msleep(50);
        if (!QFile::exists(QLatin1String(kBusSocket))) {
            reason = QStringLiteral("the private system bus did not come up");
            return false;
        }
        return true;
    }
    ~PrivateSystemBus() {
        for (const pid_t pid : processesNamed("polkitd"))
            ::kill(pid, SIGTERM);
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGTERM);
            ::waitpid(m_daemon, nullptr, 0);
        }
    }

private:
    pid_t m_daemon = 0;
};

// In the child: a mount namespace in which /etc and /run are private, and a system bus.
bool prepareNamespace(const QString& layers, PrivateSystemBus& bus, QString& reason) {
    if (!privateEtcInOwnMountNamespace(layers, reason))
        return false;
    // As on the system: /run/lock, open to all with the sticky bit, holds the writers' lock.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 || ::mkdir("/run/dbus", 0755) != 0 ||
        ::mkdir("/run/lock", 0755) != 0 || ::chmod("/run/lock", 01777) != 0) {
        reason = systemError("cannot make a private /run");
        return false;
    }
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (!hosts.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hosts.write("127.0.0.1\tlocalhost\n") < 0) {
        reason = QStringLiteral("cannot write the overlay's /etc/hosts");
        return false;
    }
    hosts.close();
    ::chmod("/etc/hosts", 0644);
    return bus.start(reason);
}

QByteArray append(const QByteArray& entry) {
    return platform::backendInstance<platform::IElevation>().send(
        request::encode({request::Operation::Append, entry, {}}));
}

TEST(PkexecEndToEnd, OneHelperStartedThroughPkexecWritesTheSystemHostsFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only, where pkexec needs no password";
    for (const char* tool : {"pkexec", "dbus-daemon", "unshare"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (!QFile::exists(QLatin1String(kPolkitd)))
        GTEST_SKIP() << "polkitd is not installed";

    const QByteArray machineHosts = readFile(QStringLiteral("/etc/hosts"));
    QTemporaryDir layers;
    ASSERT_TRUE(layers.isValid());
    std::unique_ptr<PrivateSystemBus> bus;
    runInChildProcess(
        [&] {
            // The bus and the services it started end with the body, however it leaves.
            const std::unique_ptr<PrivateSystemBus> ending = std::move(bus);
            QList<pid_t> helpers;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(append("10.0.0." + QByteArray::number(i) + "\tsite" +
                                 QByteArray::number(i) + ".example\tSite"),
                          "OK");
                helpers += processesNamed("fleetpath-hosts-helper");
            }
            // One helper, started once, served every request.
            ASSERT_FALSE(helpers.isEmpty());
            EXPECT_EQ(helpers.count(helpers.first()), helpers.size());
            const QByteArray written = readFile(QStringLiteral("/etc/hosts"));
            EXPECT_TRUE(written.startsWith("127.0.0.1\tlocalhost\n")) << written.constData();
            // The system's hosts file keeps its LF line ends.
            EXPECT_EQ(written.count(" - Ombrel Fleetpath\n"), 3) << written.constData();
            struct stat info {};
            ASSERT_EQ(::stat("/etc/hosts", &info), 0);
            EXPECT_EQ(info.st_uid, 0u);
            // Everyone may still read it (an addition leaves it read-only, as it always has).
            EXPECT_EQ(info.st_mode & 0444, 0444u);
            // The changes went into the overlay's upper layer, not the machine's /etc.
            EXPECT_EQ(readFile(layers.path() + QStringLiteral("/upper/hosts")), written);
            platform::backendInstance<platform::IElevation>().endSession();
            EXPECT_TRUE(processesNamed("fleetpath-hosts-helper").isEmpty());
        },
        [&](QString& reason) {
            bus = std::make_unique<PrivateSystemBus>();
            if (prepareNamespace(layers.path(), *bus, reason))
                return true;
            bus.reset();
            return false;
        });
    EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), machineHosts);
}

} // namespace
} // namespace fp::test
