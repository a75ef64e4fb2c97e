// Reading and writing registry hives of unusual shape: one key with 40,000 values, a key
// nested as deep as a hive may hold, sibling keys out of name order (doubling their number
// shows the growth), and a hive near its size limit.
//
// The doubling benchmarks start every iteration on memory the process has not touched yet, as
// the program's one read of a hive does: touching new pages is a large part of the cost, and a
// size measured on reused memory beside one measured on new memory (the benchmark library
// repeats small sizes but takes a large one's first run alone) made the growth look steeper
// than it is.
#include "platform/Registry.h"
#include "platform/linux/RegHive.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using fp::platform::RegHive;

// Gives the memory freed by the last iteration back to the system, untimed.
void startOnNewMemory(benchmark::State& state) {
    state.PauseTiming();
    ::malloc_trim(0);
    state.ResumeTiming();
}

const QByteArray kHeader("Windows Registry Editor Version 5.00\r\n\r\n");

void ParseFortyThousandValuesInOneKey(benchmark::State& state) {
    QByteArray bytes = kHeader + "[HKEY_CURRENT_USER\\Many]\r\n";
    for (int i = 0; i < 40000; ++i)
        bytes += "\"Value number " + QByteArray::number(i) + "\"=dword:00000001\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(RegHive::parse(bytes));
}
BENCHMARK(ParseFortyThousandValuesInOneKey)->Unit(benchmark::kMillisecond);

void WriteTheDeepestKey(benchmark::State& state) {
    QByteArray path("HKEY_CURRENT_USER");
    for (qsizetype i = 0; i < fp::platform::kMaxKeyDepth; ++i)
        path += "\\" + QByteArray(30, 'k');
    const RegHive hive = RegHive::parse(kHeader + '[' + path + "]\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(hive.toBytes());
}
BENCHMARK(WriteTheDeepestKey)->Unit(benchmark::kMillisecond);

// 16,000 levels in 32 KB: read as damaged, quickly, and written as the little that was read.
void ReadAndWriteAHiveNestedSixteenThousandDeep(benchmark::State& state) {
    QByteArray path("HKEY_CURRENT_USER");
    for (int i = 0; i < 16000; ++i)
        path += "\\a";
    const QByteArray bytes = kHeader + '[' + path + "]\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(RegHive::parse(bytes).toBytes());
}
BENCHMARK(ReadAndWriteAHiveNestedSixteenThousandDeep)->Unit(benchmark::kMillisecond);

// N sibling keys numbered 0, 1, 2, ...: not the order of their names.
void ReadSiblingKeysOutOfNameOrder(benchmark::State& state) {
    QByteArray bytes = kHeader;
    for (int i = 0; i < state.range(0); ++i)
        bytes += "[HKEY_CURRENT_USER\\Many\\Key" + QByteArray::number(i) + "]\r\n";
    for (auto _ : state) {
        startOnNewMemory(state);
        benchmark::DoNotOptimize(RegHive::parse(bytes));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadSiblingKeysOutOfNameOrder)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// N values of one key, then every other one removed.
void ReadValuesAndTheirRemovals(benchmark::State& state) {
    QByteArray bytes = kHeader + "[HKEY_CURRENT_USER\\Many]\r\n";
    for (int i = 0; i < state.range(0); ++i)
        bytes += "\"v" + QByteArray::number(i) + "\"=dword:00000001\r\n";
    for (int i = 0; i < state.range(0); i += 2)
        bytes += "\"v" + QByteArray::number(i) + "\"=-\r\n";
    for (auto _ : state) {
        startOnNewMemory(state);
        benchmark::DoNotOptimize(RegHive::parse(bytes).toBytes());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadValuesAndTheirRemovals)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

long peakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A hive holding one binary value of 10,000,000 bytes, just under the size limit once written
// in hex: written, then read. The peak resident size is reported as a counter (it includes
// the benchmark's own copies of the hive, about 45 MB, and everything run before).
void WriteAndReadAHiveNearItsLimit(benchmark::State& state) {
    QByteArray value(10000000, '\0');
    for (qsizetype i = 0; i < value.size(); ++i)
        value[i] = static_cast<char>(i % 251);
    RegHive hive;
    hive.top()
        .ensure(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\Big")))
        .setValue(QStringLiteral("v"), fp::platform::REG_BINARY, value);
    for (auto _ : state) {
        const QByteArray bytes = hive.toBytes();
        benchmark::DoNotOptimize(RegHive::parse(bytes));
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
    state.counters["peak_MB"] = static_cast<double>(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(WriteAndReadAHiveNearItsLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
