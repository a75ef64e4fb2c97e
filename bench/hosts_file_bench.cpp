// The hosts file with 150,000 lines: the start-up count, reading into rows, saving; and the
// CPU that Pause(1000) spends while it waits.
#include "errors/CErrHandler.h"
#include "run/Pause.h"
#include "sites/HostsFile.h"
#include "sites/HostsStore.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int kLines = 150000;

// A sandbox with a hosts file of ad-block lines, comments and the program's own entries.
class LargeHostsFile {
public:
    LargeHostsFile() {
        QDir(m_dir.path()).mkpath(QStringLiteral("windows"));
        QDir(m_dir.path()).mkpath(QStringLiteral("program"));
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
        const QByteArray content = fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Mixed);
        QFile file(m_dir.path() + QStringLiteral("/windows/Hosts"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

private:
    QTemporaryDir m_dir;
};

LargeHostsFile& hostsFile() {
    static LargeHostsFile file;
    return file;
}

void BM_CountSitesAtStartUp(benchmark::State& state) {
    hostsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(fp::sites::HostsFile::countSites());
}
BENCHMARK(BM_CountSitesAtStartUp)->Unit(benchmark::kMillisecond);

void BM_FillList(benchmark::State& state) {
    hostsFile();
    fp::sites::HostsStore store;
    fp::sites::SiteListModel list;
    for (auto _ : state) {
        list.clear();
        store.Fill_List(list);
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["rows"] = list.count();
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);

void BM_SaveUrls(benchmark::State& state) {
    hostsFile();
    fp::sites::HostsStore store;
    fp::sites::SiteListModel list;
    store.Fill_List(list);
    for (auto _ : state)
        store.Save_Urls(list);
}
BENCHMARK(BM_SaveUrls)->Unit(benchmark::kMillisecond);

double processCpuMilliseconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6;
}

// Wall time is one second by design; the counter that matters is the CPU it used.
void BM_Pause1000(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMilliseconds();
        fp::run::Pause(1000);
        cpu += processCpuMilliseconds() - before;
    }
    state.counters["cpu_ms_per_pause"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Pause1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    fp::ErrorHandlerLifetime errorHandler;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
