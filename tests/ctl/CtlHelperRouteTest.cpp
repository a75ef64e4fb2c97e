// fleetpathctl as an ordinary user on the system's own hosts file: its writes go through the
// privileged helper that pkexec starts. The test runs in a child process whose /etc is a
// private overlay (the machine's files are never touched), as the user nobody. The stand-in
// for pkexec first on PATH runs its argument, the helper, as root (through a set-user-ID-root
// copy of setpriv(1) that takes on root's real and effective ids, as pkexec does), and passes
// its standard streams through.
#include "CtlRun.h"
#include "support/PrivateEtc.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fp::test {
namespace {

const QByteArray kSystemHosts = "127.0.0.1\tlocalhost\n::1\tip6-localhost\n";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// fleetpathctl on the system, with the stand-in pkexec in `bin` first on PATH.
QByteArray ctl(const QString& bin, const QStringList& arguments, int& status) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FLEETPATH_ROOT"));
    environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    const CtlRun run = runCtl(QStringLiteral(FLEETPATH_CTL), arguments, {}, environment);
    status = run.status;
    return run.out + run.err;
}

// A pkexec that runs its argument as root: a script that hands it to setpriv(1), owned by
// root, with the set-user-ID bit, which only the test's group may run (the folder goes with the
// test).
bool makeStandInPkexec(const QString& bin, QString& reason) {
    const QString setpriv = bin + QStringLiteral("/setpriv");
    const QString pkexec = bin + QStringLiteral("/pkexec");
    QFile script(pkexec);
    const QByteArray body = "#!/bin/sh\nexec '" + QFile::encodeName(setpriv) +
                            "' --reuid=0 --regid=0 --clear-groups \"$@\"\n";
    if (!QFile::copy(QStringLiteral("/usr/bin/setpriv"), setpriv) ||
        !script.open(QIODevice::WriteOnly) || script.write(body) != body.size() ||
        !script.flush() || ::chmod(QFile::encodeName(bin).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(pkexec).constData(), 0755) != 0 ||
        ::chown(QFile::encodeName(setpriv).constData(), 0, kUnprivilegedId) != 0 ||
        ::chmod(QFile::encodeName(setpriv).constData(), 04750) != 0) {
        reason = systemError("making the stand-in pkexec");
        return false;
    }
    return true;
}

TEST(CtlHelperRouteTest, AnOrdinaryUserWritesThroughTheHelper) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the stand-in pkexec must be set-user-ID root: run as root";
    QTemporaryDir bin;
    QTemporaryDir work;
    QTemporaryDir layers;
    ASSERT_TRUE(bin.isValid() && work.isValid() && layers.isValid());
    runAsOrdinaryUser(
        work.path(),
        [&] {
            int status = -1;
            for (int time = 0; time < 2; ++time) {
                const QByteArray said =
                    ctl(bin.path(), {QStringLiteral("add"), QStringLiteral("localhost")}, status);
                EXPECT_EQ(status, 0) << said.constData();
                EXPECT_EQ(said, time == 0 ? QByteArray("Website Has Been Added!\n")
                                          : QByteArray("localhost is already pinned to "
                                                       "127.0.0.1; nothing was changed.\n"));
                EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")),
                          kSystemHosts + "127.0.0.1\tlocalhost\t#Un-named - Ombrel Fleetpath\n");
            }
            for (int time = 0; time < 2; ++time) {
                const QByteArray said = ctl(
                    bin.path(), {QStringLiteral("remove"), QStringLiteral("localhost")}, status);
                EXPECT_EQ(status, 0) << said.constData();
                EXPECT_TRUE(said.isEmpty()) << said.constData();
                EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), kSystemHosts);
            }
            struct stat info {};
            ASSERT_EQ(::stat("/etc/hosts", &info), 0);
            EXPECT_EQ(info.st_uid, 0u); // still root's
        },
        [&](QString& reason) {
            if (!makeStandInPkexec(bin.path(), reason) ||
                !privateEtcInOwnMountNamespace(layers.path(), reason))
                return false;
            QFile::remove(QStringLiteral("/etc/hosts"));
            QFile hosts(QStringLiteral("/etc/hosts"));
            if (!hosts.open(QIODevice::WriteOnly) ||
                hosts.write(kSystemHosts) != kSystemHosts.size()) {
                reason = systemError("writing the private /etc/hosts");
                return false;
            }
            return true;
        });
}

} // namespace
} // namespace fp::test
