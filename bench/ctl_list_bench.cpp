// `fleetpathctl list` of a hosts file of 150,000 and of 1,000,000 lines (an ad-block list:
// comments, "0.0.0.0" lines and the program's entries), beside its floor on the same file:
// `cat FILE | wc -l`. All run as a shell pipeline into `wc -l`, process start-up included; the
// goal is within 1.5 times the floor. `fleetpathctl` lists such a file itself, without Qt; the
// full program (fleetpathctl-core) lists it too, for comparison, and so does a program over Qt
// Core that only starts (its application object made, nothing listed): the part of the time
// that no program over Qt can avoid. Run with --benchmark_enable_random_interleaving=true on a
// machine whose speed drifts.
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// One sandbox per size; the benchmark of a size points FLEETPATH_ROOT at its own.
struct ListFixture {
    explicit ListFixture(int lines) {
        QDir(folder.path()).mkpath(QStringLiteral("windows"));
        QFile file(hosts());
        file.open(QIODevice::WriteOnly);
        file.write(fp::test::largeHostsFile(lines, fp::test::LargeHosts::Mixed));
        file.close();
    }
    QString hosts() const { return folder.path() + QStringLiteral("/windows/Hosts"); }

    QTemporaryDir folder;
};

ListFixture& fixture(int lines) {
    static std::map<int, std::unique_ptr<ListFixture>> sandboxes;
    std::unique_ptr<ListFixture>& sandbox = sandboxes[lines];
    if (!sandbox)
        sandbox = std::make_unique<ListFixture>(lines);
    qputenv("FLEETPATH_ROOT", sandbox->folder.path().toUtf8());
    return *sandbox;
}

void runPipeline(benchmark::State& state, const QString& script, const QString& argument,
                 int expectedLines) {
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), script, QStringLiteral("sh"), argument});
        shell.waitForFinished(-1);
        const QByteArray counted = shell.readAllStandardOutput().trimmed();
        if (shell.exitCode() != 0 || counted.toInt() < expectedLines) {
            state.SkipWithError(("the pipeline failed: " + counted).constData());
            return;
        }
    }
}

int lines(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_Floor_CatWcL(benchmark::State& state) {
    runPipeline(state, QStringLiteral("cat \"$1\" | wc -l"), fixture(lines(state)).hosts(),
                lines(state));
}
BENCHMARK(BM_Floor_CatWcL)->Arg(150000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_QtStartWcL(benchmark::State& state) {
    runPipeline(state, QStringLiteral("\"$1\" | wc -l"), QStringLiteral(QT_START_FLOOR), 0);
}
BENCHMARK(BM_Floor_QtStartWcL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FleetpathctlList(benchmark::State& state) {
    fixture(lines(state));
    // The comment lines are not rows: one in 50.
    runPipeline(state, QStringLiteral("\"$1\" list | wc -l"), QStringLiteral(FLEETPATH_CTL),
                lines(state) * 49 / 50);
}
BENCHMARK(BM_FleetpathctlList)
    ->Arg(150000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FleetpathctlCoreList(benchmark::State& state) {
    fixture(lines(state));
    runPipeline(state, QStringLiteral("\"$1\" list | wc -l"), QStringLiteral(FLEETPATH_CTL_CORE),
                lines(state) * 49 / 50);
}
BENCHMARK(BM_FleetpathctlCoreList)->Arg(150000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FleetpathctlListJson(benchmark::State& state) {
    fixture(lines(state));
    runPipeline(state, QStringLiteral("\"$1\" list --json | wc -l"), QStringLiteral(FLEETPATH_CTL),
                lines(state) * 49 / 50);
}
BENCHMARK(BM_FleetpathctlListJson)->Arg(150000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
