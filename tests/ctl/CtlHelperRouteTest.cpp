// fleetpathctl as an ordinary user on the system's own hosts file: its writes go through the
// privileged helper that pkexec starts. The test runs in a child process whose /etc is a
// private overlay (the machine's files are never touched), as the user nobody. The stand-in
// for pkexec first on PATH runs its argument, the helper, as root (through a set-user-ID-root
// copy of setpriv(1) that takes on root's real and effective ids, as pkexec does), and passes
// its standard streams through.
#include "CtlRun.h"
#include "ctl/Commands.h"
#include "platform/Replacement.h"
#include "support/InterruptedWrite.h"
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
CtlRun ctlRun(const QString& bin, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FLEETPATH_ROOT"));
    environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    return runCtl(QStringLiteral(FLEETPATH_CTL), arguments, {}, environment);
}

// The same, with what it printed on both streams.
QByteArray ctl(const QString& bin, const QStringList& arguments, int& status) {
    const CtlRun run = ctlRun(bin, arguments);
    status = run.status;
    return run.out + run.err;
}

// A pkexec that runs its argument as root: a script that hands it to setpriv(1), owned by
// root, with the set-user-ID bit, which only the test's group may run (the folder goes with the
// test). Each start adds a line to `starts`, when one is given.
bool makeStandInPkexec(const QString& bin, QString& reason, const QString& starts = {}) {
    const QString setpriv = bin + QStringLiteral("/setpriv");
    const QString pkexec = bin + QStringLiteral("/pkexec");
    QFile script(pkexec);
    const QByteArray record =
        starts.isEmpty() ? QByteArray() : "echo started >> '" + QFile::encodeName(starts) + "'\n";
    const QByteArray body = "#!/bin/sh\n" + record + "exec '" + QFile::encodeName(setpriv) +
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

// The stand-in pkexec's folder, the ordinary user's own folder, and the layers of the private
// /etc.
class CtlHelperRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the stand-in pkexec must be set-user-ID root: run as root";
        ASSERT_TRUE(bin.isValid() && work.isValid() && layers.isValid());
    }

    QTemporaryDir bin;
    QTemporaryDir work;
    QTemporaryDir layers;
};

TEST_F(CtlHelperRouteTest, AnOrdinaryUserWritesThroughTheHelper) {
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

// What a killed write of the system's file left: the file torn (here the new first line cut
// short, the old lines after it) and the records of the write beside it, all root's.
const InterruptedWrite kInterrupted{
    kSystemHosts, "192.0.2.1\tsite.test\t#Un-named - Ombrel Fleetpath\n" + kSystemHosts, 30};

// An ordinary user may not tidy what the write left, so every command says so: a listing shows
// the file and fails, a change is refused before anything is asked or written; repair puts the
// file right through the helper, with one authentication.
TEST_F(CtlHelperRouteTest, AnOrdinaryUserIsToldOfATornFileAndRepairsItThroughTheHelper) {
    const QString starts = work.path() + QStringLiteral("/pkexec-starts");
    const auto authentications = [&] { return readFile(starts).count('\n'); };
    runAsOrdinaryUser(
        work.path(),
        [&] {
            const CtlRun list = ctlRun(bin.path(), {QStringLiteral("list")});
            EXPECT_EQ(list.status, 1);
            EXPECT_TRUE(list.out.contains("192.0.2.1\tsite.test")) << list.out.constData();
            EXPECT_EQ(list.err, "fleetpathctl: " + ctl::tornFileText().toUtf8() + '\n');

            const CtlRun add =
                ctlRun(bin.path(), {QStringLiteral("add"), QStringLiteral("localhost")});
            EXPECT_EQ(add.status, 1);
            EXPECT_TRUE(add.out.isEmpty()) << add.out.constData();
            EXPECT_EQ(add.err, "fleetpathctl: " + ctl::tornFileRefusalText().toUtf8() + '\n');
            EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), kInterrupted.torn());
            EXPECT_FALSE(QFile::exists(starts));

            for (int time = 0; time < 2; ++time) {
                const CtlRun repair = ctlRun(bin.path(), {QStringLiteral("repair")});
                EXPECT_EQ(repair.status, 0) << repair.err.constData();
                EXPECT_TRUE(repair.out.isEmpty() && repair.err.isEmpty())
                    << repair.out.constData() << repair.err.constData();
                EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), kSystemHosts);
                EXPECT_EQ(platform::replacement::leftoversOf(QStringLiteral("/etc/hosts")),
                          platform::replacement::Leftovers::None);
                EXPECT_EQ(authentications(), 1); // once, and not again with nothing to repair
            }

            const CtlRun again = ctlRun(bin.path(), {QStringLiteral("list")});
            EXPECT_EQ(again.status, 0);
            EXPECT_TRUE(again.err.isEmpty()) << again.err.constData();
            EXPECT_EQ(again.out, "127.0.0.1\tlocalhost\tother\t\n::1\tip6-localhost\tother\t\n");
        },
        [&](QString& reason) {
            if (!makeStandInPkexec(bin.path(), reason, starts) ||
                !privateEtcInOwnMountNamespace(layers.path(), reason))
                return false;
            QFile::remove(QStringLiteral("/etc/hosts"));
            kInterrupted.leaveAt(QStringLiteral("/etc/hosts"));
            return true;
        });
}

} // namespace
} // namespace fp::test
