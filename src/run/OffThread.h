#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace fp::run {

// Work done on a thread of its own while the window's events keep running, as in `Pause`: a
// long read never freezes the window, and the user's clicks (an Abort, a closed window) arrive
// meanwhile. The worker is always waited for, so nothing it uses goes before it ends; it is
// told to stop through its stop token, and must then end promptly.
class Worker {
public:
    // Starts `work`, which must not throw, at once. A worker still running when this object goes (a
    // wait left by a failure) is told to stop and waited for.
    explicit Worker(std::function<void(std::stop_token)> work);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits, processing events, until the work has ended; asks `giveUp` after every wait, and
    // once it says true tells the work to stop (and still waits for it). False when the work
    // was told to stop.
    bool wait(const std::function<bool()>& giveUp);

private:
    std::atomic<bool> m_done{false};
    bool m_toldToStop = false;
    std::jthread m_thread; // last: it ends before the rest goes
};

// Runs `work(stop)` on a worker and returns what it returned, or nothing when `giveUp` said
// true meanwhile (whatever the work returned or threw is then dropped). A failure of the work
// is thrown here, on the caller's thread, to be reported as the caller's own.
template <class Work>
auto runOffThread(Work&& work, const std::function<bool()>& giveUp)
    -> std::optional<std::invoke_result_t<Work&, std::stop_token>> {
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    std::optional<Result> result;
    std::exception_ptr failure;
    {
        Worker worker([&](std::stop_token stop) {
            try {
                result.emplace(work(stop));
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (!worker.wait(giveUp))
            return std::nullopt;
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace fp::run
