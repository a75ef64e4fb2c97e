// Reading and writing registry hives of unusual shape: one key with 40,000 values, and a key
// nested as deep as a hive may hold.
#include "platform/linux/RegHive.h"

#include <benchmark/benchmark.h>

namespace {

using fp::platform::RegHive;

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

} // namespace

BENCHMARK_MAIN();
