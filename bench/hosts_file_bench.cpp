// The hosts file with 150,000 lines (8.2 MB): the start-up count, filling the list and saving
// it, each beside its floor (one read() and memchr for reading; fwrite, fsync and rename for a
// save, and the same with the folder flushed after it, as a durable save must). With 1,000,000
// lines: the memory the start-up count takes. With 50 MB of empty lines: the memory of a filled
// list. Lines that end in a lone CR, as the file doubles. The removal of one pinned host, the
// rewrite that ends a refresh and "Clear List" on files of 150,000 and 1,000,000 lines, with their
// peak memory against the file's size (run each alone for a clean peak: --benchmark_filter). And
// the CPU that Pause(1000) spends while it waits.
//
// Run with random interleaving and repetitions, and compare medians of the same run:
//   build/bench/bench_hosts_file --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=15 --benchmark_report_aggregates_only=true (one command)
#include "BenchSupport.h"
#include "errors/CErrHandler.h"
#include "platform/WriteLock.h"
#include "run/Pause.h"
#include "sites/HostsFile.h"
#include "sites/HostsStore.h"
#include "sites/PinnedLines.h"

#include "support/TestFiles.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <malloc.h>

namespace {

using fp::bench::Sandbox;
using fp::bench::statusMegabytes;

constexpr int kLines = 150000;

// The 150,000-line file of ad-block lines, comments and the program's own entries.
Sandbox& largeFile() {
    static Sandbox sandbox;
    static const bool written = [] {
        sandbox.write(fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Mixed));
        return true;
    }();
    (void)written;
    qputenv("FLEETPATH_ROOT", sandbox.path().toUtf8());
    return sandbox;
}

void BM_ReadFloor(benchmark::State& state) {
    const QString hosts = largeFile().hosts();
    for (auto _ : state)
        benchmark::DoNotOptimize(fp::bench::readFloor(hosts));
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

void BM_CountSitesAtStartUp(benchmark::State& state) {
    largeFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(fp::sites::HostsFile::countSites());
}
BENCHMARK(BM_CountSitesAtStartUp)->Unit(benchmark::kMillisecond);

// Fills the site list from the sandbox's hosts file once an iteration; the rows of the last.
std::int32_t fillRepeatedly(benchmark::State& state) {
    fp::sites::HostsStore store;
    fp::sites::SiteListModel list;
    for (auto _ : state) {
        list.clear();
        store.Fill_List(list);
        benchmark::DoNotOptimize(list.count());
    }
    return list.count();
}

void BM_FillList(benchmark::State& state) {
    largeFile();
    const std::int32_t rows = fillRepeatedly(state);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);

void BM_WriteFloor(benchmark::State& state) {
    const Sandbox& sandbox = largeFile();
    const QByteArray content = fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Mixed);
    for (auto _ : state)
        fp::bench::writeFloor(sandbox.hosts(), content);
}
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

// The write floor with the folder flushed after the rename, as every replacement of the hosts
// file does so that the new name lasts: the least a durable save can cost.
void BM_WriteFloorFlushingTheFolder(benchmark::State& state) {
    const Sandbox& sandbox = largeFile();
    const QByteArray content = fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Mixed);
    for (auto _ : state) {
        fp::bench::writeFloor(sandbox.hosts(), content);
        fp::bench::flushFolder(sandbox.path() + QStringLiteral("/windows"));
    }
}
BENCHMARK(BM_WriteFloorFlushingTheFolder)->Unit(benchmark::kMillisecond);

void BM_SaveUrls(benchmark::State& state) {
    largeFile();
    fp::sites::HostsStore store;
    fp::sites::SiteListModel list;
    store.Fill_List(list);
    for (auto _ : state) {
        if (store.Save_Urls(list) != fp::sites::HostsStore::SaveOutcome::Saved) {
            state.SkipWithError("the save did not go through");
            return;
        }
    }
}
BENCHMARK(BM_SaveUrls)->Unit(benchmark::kMillisecond);

// What every write pays for the writers' lock: opening the lock file, taking the lock and
// letting it go, beside BM_SaveUrls.
void BM_WritersLock(benchmark::State& state) {
    largeFile();
    for (auto _ : state) {
        const fp::platform::HostsWriteLock lock;
        benchmark::DoNotOptimize(&lock);
    }
}
BENCHMARK(BM_WritersLock)->Unit(benchmark::kMicrosecond);

// The count streams: its peak memory over what the process held before it.
void BM_CountPeakMemory1M(benchmark::State& state) {
    Sandbox sandbox;
    sandbox.write(fp::test::largeHostsFile(1000000, fp::test::LargeHosts::Entries));
    double peak = 0;
    for (auto _ : state) {
        fp::bench::resetPeakMemory();
        const double before = statusMegabytes("VmRSS");
        benchmark::DoNotOptimize(fp::sites::HostsFile::countSites());
        peak = statusMegabytes("VmHWM") - before;
    }
    state.counters["peak_mb_over_start"] = peak;
    largeFile();
}
BENCHMARK(BM_CountPeakMemory1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list of 50 MB of empty lines: its peak and resident memory against the file's size.
void BM_FillMemoryEmptyLines(benchmark::State& state) {
    constexpr qsizetype kBytes = 50 * 1000 * 1000;
    Sandbox sandbox;
    sandbox.write(QByteArray(kBytes, '\n'));
    double peak = 0;
    double resident = 0;
    for (auto _ : state) {
        fp::sites::HostsStore store;
        fp::sites::SiteListModel list;
        fp::bench::resetPeakMemory();
        const double before = statusMegabytes("VmRSS");
        store.Fill_List(list);
        peak = statusMegabytes("VmHWM") - before;
        resident = statusMegabytes("VmRSS") - before;
        benchmark::DoNotOptimize(list.count());
    }
    const double file = static_cast<double>(kBytes) / (1024.0 * 1024.0);
    state.counters["file_mb"] = file;
    state.counters["peak_mb"] = peak;
    state.counters["resident_mb"] = resident;
    state.counters["peak_per_file"] = peak / file;
    largeFile();
}
BENCHMARK(BM_FillMemoryEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// A hosts file written afresh before each run of a step that changes it; the step's time, and
// its peak memory over what the process held before it, against the file's size.
template <class Step>
void measureRewrite(benchmark::State& state, const QByteArray& content, Step&& step) {
    Sandbox sandbox;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sandbox.write(content);
        // What earlier steps freed goes back to the system, so that reusing it shows.
        malloc_trim(0);
        fp::bench::resetPeakMemory();
        const double before = statusMegabytes("VmRSS");
        state.ResumeTiming();
        step();
        state.PauseTiming();
        peak = std::max(peak, statusMegabytes("VmHWM") - before);
        state.ResumeTiming();
    }
    const double file = static_cast<double>(content.size()) / (1024.0 * 1024.0);
    state.counters["file_mb"] = file;
    state.counters["peak_mb"] = peak;
    state.counters["peak_per_file"] = peak / file;
    largeFile();
}

QByteArray mixedFile(const benchmark::State& state) {
    return fp::test::largeHostsFile(static_cast<int>(state.range(0)), fp::test::LargeHosts::Mixed);
}

// An ad-block list with 1,000 of the program's entries spread through it.
QByteArray blockListWithThousandPins(const benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const int every = lines / 1000;
    QByteArray content;
    content.reserve(static_cast<qsizetype>(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % every == every / 2)
            content += "10.1." + QByteArray::number(i / every % 256) + ".7\tsite" + n +
                       ".example.com\t#Site " + n + " - Ombrel Fleetpath\n";
        else
            content += "0.0.0.0 ads" + n + ".tracker.example\n";
    }
    return content;
}

// The rewrite that ends a refresh of every pin: the file read for its pins, and ten of them
// given new addresses (the look-ups are not part of it).
void refreshRewrite() {
    fp::sites::PinnedLines pinned = fp::sites::PinnedLines::read();
    const QList<fp::sites::Pin> pins = pinned.pins();
    QList<fp::sites::PinVerdict> changes;
    for (qsizetype i = 0; i < pins.size(); i += pins.size() / 10) {
        fp::sites::PinVerdict change;
        change.pin = pins[i];
        change.kind = fp::sites::PinVerdict::Kind::StaleReplaced;
        change.replacement = fp::platform::Ipv4Address{198, 51, 100, 7};
        changes.append(change);
    }
    pinned.write(pinned.withReplacements(changes));
}

// `fleetpathctl remove HOST` of one host in the middle of the mixed file.
void BM_RemoveOneHost(benchmark::State& state) {
    const QStringList hosts{QStringLiteral("site%1.example.com").arg(state.range(0) / 2 + 2)};
    measureRewrite(state, mixedFile(state), [&] {
        fp::sites::PinnedLines pinned = fp::sites::PinnedLines::read(hosts);
        pinned.write(pinned.withoutHosts(hosts));
    });
}
BENCHMARK(BM_RemoveOneHost)->Arg(150000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The mixed file is two thirds pins, each held with its host for the look-ups.
void BM_RefreshRewrite(benchmark::State& state) {
    measureRewrite(state, mixedFile(state), refreshRewrite);
}
BENCHMARK(BM_RefreshRewrite)->Arg(150000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RefreshRewriteThousandPins(benchmark::State& state) {
    measureRewrite(state, blockListWithThousandPins(state), refreshRewrite);
}
BENCHMARK(BM_RefreshRewriteThousandPins)->Arg(150000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// "Clear List": the machine's own lines are kept (none in this file), the rest goes.
void BM_Clear(benchmark::State& state) {
    measureRewrite(state, mixedFile(state),
                   [] { benchmark::DoNotOptimize(fp::sites::HostsFile::clear()); });
}
BENCHMARK(BM_Clear)->Arg(150000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Lines that end in a lone CR, as the file doubles from 400 KB: the time grows with the size
// (each line once took a search to the end of the content).
void BM_FillLoneCrLines(benchmark::State& state) {
    Sandbox sandbox;
    QByteArray content;
    content.reserve(state.range(0) + 32);
    while (content.size() < state.range(0))
        content += "0.0.0.0 ads.tracker.example\r";
    sandbox.write(content);
    const std::int32_t rows = fillRepeatedly(state);
    state.counters["kb"] = static_cast<double>(content.size()) / 1000.0;
    state.counters["rows"] = rows;
    largeFile();
}
BENCHMARK(BM_FillLoneCrLines)
    ->Apply([](benchmark::internal::Benchmark* sizes) {
        for (std::int64_t bytes = 400 * 1000; bytes <= 51200 * 1000; bytes *= 2)
            sizes->Arg(bytes);
    })
    ->Unit(benchmark::kMillisecond);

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
