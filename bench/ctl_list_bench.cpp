// `fleetpathctl list` of a hosts file of 150,000 lines (an ad-block list: comments, "0.0.0.0"
// lines and the program's entries), beside its floor on the same file: `cat FILE | wc -l`.
// Both run as a shell pipeline into `wc -l`, process start-up included; the goal is within
// 1.5 times the floor.
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 150000;

struct ListFixture {
    ListFixture() {
        QDir(folder.path()).mkpath(QStringLiteral("windows"));
        QFile file(hosts());
        file.open(QIODevice::WriteOnly);
        file.write(fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Mixed));
        file.close();
        qputenv("FLEETPATH_ROOT", folder.path().toUtf8());
    }
    QString hosts() const { return folder.path() + QStringLiteral("/windows/Hosts"); }

    QTemporaryDir folder;
};

ListFixture& fixture() {
    static ListFixture instance;
    return instance;
}

void runPipeline(benchmark::State& state, const QString& script, const QString& argument) {
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), script, QStringLiteral("sh"), argument});
        shell.waitForFinished(-1);
        const QByteArray counted = shell.readAllStandardOutput().trimmed();
        if (shell.exitCode() != 0 || counted.toInt() < kLines * 9 / 10) {
            state.SkipWithError(("the pipeline failed: " + counted).constData());
            return;
        }
    }
}

void BM_Floor_CatWcL(benchmark::State& state) {
    runPipeline(state, QStringLiteral("cat \"$1\" | wc -l"), fixture().hosts());
}
BENCHMARK(BM_Floor_CatWcL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FleetpathctlList(benchmark::State& state) {
    fixture();
    runPipeline(state, QStringLiteral("\"$1\" list | wc -l"), QStringLiteral(FLEETPATH_CTL));
}
BENCHMARK(BM_FleetpathctlList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FleetpathctlListJson(benchmark::State& state) {
    fixture();
    runPipeline(state, QStringLiteral("\"$1\" list --json | wc -l"), QStringLiteral(FLEETPATH_CTL));
}
BENCHMARK(BM_FleetpathctlListJson)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
