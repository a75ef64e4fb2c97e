// Saves of the hosts file killed at random moments, made by the privileged helper's request
// handling as it makes them for an ordinary user, each followed by what that user's next start
// does: it looks for leftovers (it may not write the folder), asks, and has the helper put them
// right. Now and then an administrator edits the file between the kill and the next start; that
// edit must survive.
#include "hostshelper/Session.h"
#include "platform/Elevation.h"
#include "sites/HostsRequest.h"
#include "sites/InterruptedWriteRepair.h"
#include "support/FakeElevation.h"
#include "support/FakeRunViews.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fp::sites {
namespace {

using Clock = std::chrono::steady_clock;
using test::SandboxRoot;
namespace request = HostsRequest;

// Saves killed at random moments; FLEETPATH_KILLS sets how many for each way of saving
// (scripts/kill-saves.sh runs thousands).
int killsPerPath() {
    const int asked = qEnvironmentVariableIntValue("FLEETPATH_KILLS");
    return asked > 0 ? asked : 200;
}

struct Tally {
    int kills = 0;         // saves killed before they finished
    int caught = 0;        // kills that left a temporary file, records or a torn file behind
    int finished = 0;      // saves that finished before the kill
    int offered = 0;       // next starts that found leftovers and had the helper mend them
    int edits = 0;         // edits made by hand between a kill and the next start
    int torn = 0;          // content neither the old, the new nor the edited one
    int rolledBack = 0;    // an edit made by hand undone by the next start
    int wrongMode = 0;     // not exactly the mode the file has always had
    int wrongOwner = 0;    // not the owner and group the file has always had
    int strays = 0;        // files left beside the hosts file after the next start
    int failedRepairs = 0; // a next start that reported a failure it should not have
    int failedSaves = 0;   // a save that finished with a failure of its own
};

// Up to several megabytes: the machine's own line alone (which every save keeps), a few lines
// more, or an ad-block list.
constexpr int kSizes[] = {0, 1, 30, 2000, 60000, 500000, 4000000};
constexpr mode_t kMode = 0444;

QByteArray randomHostsFile(std::mt19937& random, int size, int generation) {
    const int lines = size / 40 + static_cast<int>(random() % 3);
    QByteArray content = "127.0.0.1 localhost\r\n";
    content.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        content += "10.0." + QByteArray::number(generation % 256) + "." +
                   QByteArray::number(i % 256) + "\thost" + QByteArray::number(i) + "-" +
                   QByteArray::number(generation) + ".example\t# - Ombrel Fleetpath\r\n";
    return content;
}

struct stat statusOf(const QString& path) {
    struct stat info {};
    ::stat(path.toUtf8().constData(), &info);
    return info;
}

// The helper's input: a request written to a file beforehand.
class FileInput final : public hostshelper::Input {
public:
    explicit FileInput(const QString& path) : m_file(path) { m_file.open(QIODevice::ReadOnly); }
    qsizetype read(char* buffer, qsizetype capacity) override {
        return std::max<qsizetype>(m_file.read(buffer, capacity), 0);
    }

private:
    QFile m_file;
};

class KillRun {
public:
    // `userRoot` is the ordinary user's own sandbox, through which that user's next start sees
    // the hosts file (a sandbox is its owner's alone: the user may not take root's).
    KillRun(QString hosts, QStringList expected, QString work, QString userRoot)
        : m_hosts(std::move(hosts)), m_folder(QFileInfo(m_hosts).path()),
          m_expected(std::move(expected)), m_request(work + QStringLiteral("/request")),
          m_reply(work + QStringLiteral("/reply")), m_userRoot(std::move(userRoot)),
          m_owner(statusOf(m_hosts)) {}

    Tally run(int kills, unsigned seed) {
        std::mt19937 random(seed);
        Tally tally;
        QByteArray old;
        // How long a whole save of each size takes, measured once and learnt as the kills
        // go: kills come at random moments up to a little past it, so that about one save in
        // six finishes first.
        double saveMicros[std::size(kSizes)];
        for (size_t size = 0; size < std::size(kSizes); ++size) {
            const QByteArray content = randomHostsFile(random, kSizes[size], 0);
            const Clock::time_point started = Clock::now();
            int status = 0;
            ::waitpid(serveInChild(saveOver(content)), &status, 0);
            saveMicros[size] = static_cast<double>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started)
                    .count());
        }
        old = SandboxRoot::read(m_hosts);
        for (int generation = 1; tally.kills < kills && generation < kills * 20; ++generation) {
            const size_t size = random() % std::size(kSizes);
            const QByteArray next = randomHostsFile(random, kSizes[size], generation);
            const auto delay = std::chrono::microseconds(static_cast<long>(
                std::uniform_real_distribution<double>(0, 1.2)(random) * saveMicros[size]));
            const bool killed = saveKilledAfter(next, delay);
            if (killed) {
                ++tally.kills;
                saveMicros[size] *= 1.1;
                if ((SandboxRoot::read(m_hosts) != old && SandboxRoot::read(m_hosts) != next) ||
                    names() != m_expected)
                    ++tally.caught;
            } else {
                ++tally.finished;
                tally.failedSaves += m_failedSave;
                saveMicros[size] *= 0.8;
            }

            std::optional<QByteArray> edited;
            if (killed && random() % 5 == 0) {
                edited = "# edited by hand " + QByteArray::number(generation) + "\n" + old;
                editByHand(*edited);
                ++tally.edits;
            }

            nextStart(tally, edited.has_value());
            const QByteArray now = SandboxRoot::read(m_hosts);
            if (edited) {
                if (now != *edited)
                    ++tally.rolledBack;
            } else if (now != old && now != next) {
                ++tally.torn;
            }
            const struct stat info = statusOf(m_hosts);
            if ((info.st_mode & 07777) != kMode)
                ++tally.wrongMode;
            if (info.st_uid != m_owner.st_uid || info.st_gid != m_owner.st_gid)
                ++tally.wrongOwner;
            // What an edit over an interrupted write set aside is the administrator's to keep.
            QFile::remove(m_hosts + QStringLiteral(".fleetpath-kept"));
            if (names() != m_expected) {
                ++tally.strays;
                std::fprintf(stderr, "left beside the hosts file: %s\n",
                             qPrintable(names().join(QLatin1Char(' '))));
            }
            old = now;
        }
        return tally;
    }

private:
    // The names beside the hosts file but the writers' lock file, which stays.
    QStringList names() const {
        QStringList found = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        found.removeOne(QStringLiteral("Hosts.fleetpath-lock"));
        return found;
    }

    // A save of `content` over what the hosts file holds now.
    request::Request saveOver(const QByteArray& content) const {
        const QByteArray now = SandboxRoot::read(m_hosts);
        return {request::Operation::Save, content, {now.size(), platform::ContentDigest::of(now)}};
    }

    // Starts the helper's request handling in a child process on one request, as the helper
    // reads it from its input (it runs with this process's rights, as the helper would).
    pid_t serveInChild(const request::Request& asked) const {
        SandboxRoot::write(m_request, request::encode(asked).join());
        const pid_t helper = ::fork();
        if (helper == 0) {
            FileInput input(m_request);
            QFile reply(m_reply);
            reply.open(QIODevice::WriteOnly | QIODevice::Truncate);
            const int status = hostshelper::serve(
                input,
                {[&](const QByteArray& line) { reply.write(line), reply.flush(); },
                 [](const QString&) {}},
                QStringLiteral("kill test"));
            ::_exit(status);
        }
        return helper;
    }

    // Has the helper save `content` and kills it after `delay`; true when the kill came
    // before the save finished.
    bool saveKilledAfter(const QByteArray& content, std::chrono::microseconds delay) {
        const Clock::time_point started = Clock::now();
        const pid_t helper = serveInChild(saveOver(content));
        // Waits without sleeping past the moment, so that short saves are hit too.
        while (Clock::now() - started < delay) {
        }
        ::kill(helper, SIGKILL);
        int status = 0;
        ::waitpid(helper, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            m_failedSave = SandboxRoot::read(m_reply) != "OK\n";
        }
        return WIFSIGNALED(status);
    }

    // An administrator rewrites the file whole, in place (a rename cannot replace a mount
    // point), and leaves it with its mode and owner.
    void editByHand(const QByteArray& content) const {
        ::chmod(m_hosts.toUtf8().constData(), kMode | S_IWUSR);
        const int fd = ::open(m_hosts.toUtf8().constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
        ::close(fd);
        ::chmod(m_hosts.toUtf8().constData(), kMode);
    }

    // The next start of the ordinary user's program: in a process of that user, who may only
    // look at the folder, the start-up step asks, and the user agrees; its one repair request
    // is then carried out by the helper.
    void nextStart(Tally& tally, bool edited) {
        const pid_t child = ::fork();
        if (child == 0) {
            qputenv("FLEETPATH_ROOT", QFile::encodeName(m_userRoot));
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(test::kUnprivilegedId) != 0 ||
                 ::setuid(test::kUnprivilegedId) != 0))
                ::_exit(3);
            test::FakeElevation elevation;
            const platform::ScopedService<platform::IElevation> installed(elevation);
            test::FakeView<run::RunView> view;
            const QStringList before = names();
            offerRepairOfInterruptedWrite(view);
            if (!view.told.isEmpty() || names() != before)
                ::_exit(2);
            ::_exit(elevation.requests.isEmpty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
        if (WEXITSTATUS(status) == 0)
            return;
        ++tally.offered;
        const QByteArray reply = repairThroughHelper();
        // Over an edit, the content from before the interrupted write is set aside and said.
        const bool expected = reply == "OK" || (edited && reply.startsWith("ERROR 75 ") &&
                                                reply.contains("fleetpath-kept"));
        if (!expected) {
            ++tally.failedRepairs;
            std::fprintf(stderr, "repair: %s\n", reply.constData());
        }
    }

    QByteArray repairThroughHelper() const {
        int status = 0;
        ::waitpid(serveInChild({request::Operation::Repair}), &status, 0);
        return SandboxRoot::read(m_reply).trimmed();
    }

    QString m_hosts;
    QString m_folder;
    QStringList m_expected;
    QString m_request;
    QString m_reply;
    QString m_userRoot;
    struct stat m_owner;
    bool m_failedSave = false;
};

void expectNoDamage(const Tally& tally, int kills) {
    std::printf("%d saves killed (%d caught mid-write), %d finished first; %d next starts "
                "mended leftovers through the helper, %d edits by hand: %d torn, %d rolled-back "
                "edits, %d wrong mode, %d wrong owner, %d stray files, %d failed saves, %d "
                "failed repairs\n",
                tally.kills, tally.caught, tally.finished, tally.offered, tally.edits, tally.torn,
                tally.rolledBack, tally.wrongMode, tally.wrongOwner, tally.strays,
                tally.failedSaves, tally.failedRepairs);
    EXPECT_EQ(tally.kills, kills);
    EXPECT_EQ(tally.torn, 0);
    EXPECT_EQ(tally.rolledBack, 0);
    EXPECT_EQ(tally.wrongMode, 0);
    EXPECT_EQ(tally.wrongOwner, 0);
    EXPECT_EQ(tally.strays, 0);
    EXPECT_EQ(tally.failedSaves, 0);
    EXPECT_EQ(tally.failedRepairs, 0);
}

class SaveKillTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    // The ordinary user's own sandbox, whose windows folder is the sandbox's, as /etc is every
    // user's.
    QTemporaryDir userRoot;
    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    unsigned seed = static_cast<unsigned>(std::time(nullptr));

    void SetUp() override {
        SandboxRoot::write(hosts(), "127.0.0.1 localhost\r\n");
        ::chmod(hosts().toUtf8().constData(), kMode);
        // The ordinary user of the next start may look into the folders, not write them.
        for (const QString& folder : {sandbox.path(), sandbox.windows()})
            ::chmod(folder.toUtf8().constData(), 0755);
        const QString windows = userRoot.path() + QStringLiteral("/windows");
        ASSERT_TRUE(QFile::link(sandbox.windows(), windows));
        if (::geteuid() == 0) {
            for (const QString& path : {userRoot.path(), windows})
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), test::kUnprivilegedId,
                                   test::kUnprivilegedId),
                          0);
        }
        std::printf("seed %u\n", seed);
    }
};

TEST_F(SaveKillTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWithItsModeAndOwner) {
    test::runInChildProcess([&] {
        const Tally tally =
            KillRun(hosts(), {QStringLiteral("Hosts")}, sandbox.path(), userRoot.path())
                .run(killsPerPath(), seed);
        expectNoDamage(tally, killsPerPath());
    });
}

TEST_F(SaveKillTest, AWriteInPlaceKilledAtAnyMomentIsPutRightAtTheNextStart) {
    // The hosts file is a mount point, so every save writes in place; the namespace lasts as
    // long as the child that runs the kills.
    const QString mounted = sandbox.windows() + QStringLiteral("/mounted");
    SandboxRoot::write(mounted, "127.0.0.1 localhost\r\n");
    ::chmod(mounted.toUtf8().constData(), kMode);
    test::runInChildProcess(
        [&] {
            const Tally tally =
                KillRun(hosts(), {QStringLiteral("Hosts"), QStringLiteral("mounted")},
                        sandbox.path(), userRoot.path())
                    .run(killsPerPath(), seed);
            expectNoDamage(tally, killsPerPath());
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(mounted, hosts(), reason);
        });
}

} // namespace
} // namespace fp::sites
