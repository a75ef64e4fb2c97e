#pragma once

#include <ctime>

namespace fp::test {

// Seconds of processor time the calling thread spends in a call. Tests use it only for a
// generous bound that tells linear from quadratic work; the figures themselves belong in the
// benchmarks.
template <class Call> double cpuSecondsOf(Call&& call) {
    const auto now = [] {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    };
    const double start = now();
    call();
    return now() - start;
}

} // namespace fp::test
