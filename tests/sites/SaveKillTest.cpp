#include "platform/Files.h"
#include "sites/HostsFile.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fp::sites {
namespace {

using Clock = std::chrono::steady_clock;
using test::SandboxRoot;

// Saves killed at random moments; FLEETPATH_KILLS sets how many for each way of saving
// (scripts/kill-saves.sh runs thousands).
int killsPerPath() {
    const int asked = qEnvironmentVariableIntValue("FLEETPATH_KILLS");
    return asked > 0 ? asked : 200;
}

struct Tally {
    int kills = 0;     // saves killed before they finished
    int caught = 0;    // kills that left a temporary file, a backup or a torn file behind
    int finished = 0;  // saves that finished before the kill
    int torn = 0;      // content neither the old nor the new
    int wrongMode = 0; // not read-only
    int strays = 0;    // files left beside the hosts file after the next start
};

constexpr int kSizes[] = {0, 1, 30, 2000, 60000, 500000};

// Content of about the size given: empty, a few lines, or up to half a megabyte.
QByteArray randomHostsFile(std::mt19937& random, int size, int generation) {
    const int lines = size / 40 + static_cast<int>(random() % 3);
    QByteArray content;
    content.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        content += "10.0." + QByteArray::number(generation % 256) + "." +
                   QByteArray::number(i % 256) + "\thost" + QByteArray::number(i) + "-" +
                   QByteArray::number(generation) + ".example\t# - Ombrel Fleetpath\r\n";
    return content;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(path.toUtf8().constData(), &info);
    return info.st_mode & 07777;
}

// Saves again and again in child processes, each killed at a random moment of its save, and
// checks what every kill left. `expected` names the files that belong in the folder.
Tally killSaves(const QString& hosts, const QStringList& expected, int kills, unsigned seed) {
    std::mt19937 random(seed);
    Tally tally;
    const QString folder = QFileInfo(hosts).path();
    QByteArray old = SandboxRoot::read(hosts);
    // How long a whole save of each size takes, learnt as the kills go: kills come at random
    // moments up to a little past it, so that about one save in four finishes first.
    double saveMicros[std::size(kSizes)];
    std::fill(std::begin(saveMicros), std::end(saveMicros), 1000.0);
    for (int generation = 1; tally.kills < kills && generation < kills * 20; ++generation) {
        const size_t size = random() % std::size(kSizes);
        const QByteArray next = randomHostsFile(random, kSizes[size], generation);
        const SiteList rows = SiteList::fromBytes(next);
        const auto delay = std::chrono::microseconds(static_cast<long>(
            std::uniform_real_distribution<double>(0, 1.2)(random) * saveMicros[size]));
        const Clock::time_point started = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                HostsFile::save(rows);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        // Waits without sleeping past the moment, so that short saves are hit too.
        while (Clock::now() - started < delay) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            ++tally.kills;
            saveMicros[size] *= 1.1;
            const QByteArray left = SandboxRoot::read(hosts);
            if ((left != old && left != next) ||
                QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System) != expected)
                ++tally.caught;
        } else {
            ++tally.finished;
            if (WEXITSTATUS(status) != 0)
                ++tally.torn; // a save that failed on its own counts against the harness
            saveMicros[size] *= 0.8;
        }

        // The next start tidies what the kill left.
        try {
            HostsFile::createIfMissing();
        } catch (...) {
            ++tally.torn;
        }
        const QByteArray now = SandboxRoot::read(hosts);
        if (now != old && now != next)
            ++tally.torn;
        if ((modeOf(hosts) & 0222) != 0)
            ++tally.wrongMode;
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (names != expected) {
            ++tally.strays;
            std::fprintf(stderr, "left beside the hosts file: %s\n",
                         qPrintable(names.join(QLatin1Char(' '))));
        }
        old = now;
    }
    return tally;
}

void expectNoDamage(const Tally& tally, int kills) {
    std::printf("%d saves killed (%d caught mid-write), %d finished first: %d torn, %d wrong "
                "mode, %d stray files\n",
                tally.kills, tally.caught, tally.finished, tally.torn, tally.wrongMode,
                tally.strays);
    EXPECT_EQ(tally.kills, kills);
    EXPECT_EQ(tally.torn, 0);
    EXPECT_EQ(tally.wrongMode, 0);
    EXPECT_EQ(tally.strays, 0);
}

class SaveKillTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    unsigned seed = static_cast<unsigned>(std::time(nullptr));

    void SetUp() override {
        SandboxRoot::write(hosts(), "127.0.0.1 localhost\r\n");
        ::chmod(hosts().toUtf8().constData(), 0444);
        std::printf("seed %u\n", seed);
    }
};

TEST_F(SaveKillTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileReadOnly) {
    const Tally tally = killSaves(hosts(), {QStringLiteral("Hosts")}, killsPerPath(), seed);
    expectNoDamage(tally, killsPerPath());
}

TEST_F(SaveKillTest, AWriteInPlaceKilledAtAnyMomentIsPutRightAtTheNextStart) {
    // The hosts file is a mount point, so every save writes in place; the namespace lasts as
    // long as the child that runs the kills.
    const QString mounted = sandbox.windows() + QStringLiteral("/mounted");
    SandboxRoot::write(mounted, "127.0.0.1 localhost\r\n");
    ::chmod(mounted.toUtf8().constData(), 0444);
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            const Tally tally =
                killSaves(hosts(), {QStringLiteral("Hosts"), QStringLiteral("mounted")},
                          killsPerPath(), seed);
            expectNoDamage(tally, killsPerPath());
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(mounted, hosts(), reason);
        });
}

} // namespace
} // namespace fp::sites
