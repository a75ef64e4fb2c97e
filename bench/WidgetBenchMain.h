#pragma once

// What the benchmarks that show widgets share beside their main (WidgetBenchMain.cpp).
namespace fp::bench {

// A mode in which a benchmark program is started again by itself, e.g. to measure the program's
// own start-up from outside: when the only argument is `argument`, the shared main calls `run`
// with the program's path in place of the benchmarks, before any application object exists.
// Registered by a static object of the benchmark's file.
class StartedMode {
public:
    using Run = int (*)(char* program);
    StartedMode(const char* argument, Run run);
};

} // namespace fp::bench
