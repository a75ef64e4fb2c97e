// Work on a worker thread while the window's events keep running: what the import's readings
// of browser stores stand on.
#include "run/OffThread.h"
#include "import/ImportTesting.h"
#include "platform/ErrorNumbers.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fp::run {
namespace {

using namespace std::chrono_literals;

class OffThreadTest : public fp::test::ProgramFixture {
protected:
    static bool never() { return false; }

    // Blocks the worker until `released` or its stop; a broken wait fails after a long time
    // rather than hanging the test.
    bool waitForRelease(const std::stop_token& stop) {
        std::unique_lock lock(m_mutex);
        return m_released.wait_for(lock, stop, 30s, [this] { return released; });
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        released = true;
        m_released.notify_all();
    }

    bool released = false;

private:
    std::mutex m_mutex;
    std::condition_variable_any m_released;
};

TEST_F(OffThreadTest, ReturnsWhatTheWorkReturnedFromAThreadOfItsOwn) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::optional<std::thread::id> worker =
        runOffThread([](std::stop_token) { return std::this_thread::get_id(); }, never);
    ASSERT_TRUE(worker.has_value());
    EXPECT_NE(*worker, caller);
}

TEST_F(OffThreadTest, AFailureOfTheWorkIsThrownOnTheCallersThread) {
    const auto [number, description] = bookmarks::test::failureOf([] {
        runOffThread(
            [](std::stop_token) -> int {
                throw RuntimeError(err::InvalidFileFormat, QStringLiteral("damaged"));
            },
            never);
    });
    EXPECT_EQ(number, 321);
    EXPECT_EQ(description, QStringLiteral("damaged"));
}

TEST_F(OffThreadTest, TheWindowsEventsRunWhileTheWorkRuns) {
    // The work ends only once an event of the window has run.
    QTimer::singleShot(0, [this] { release(); });
    const std::optional<bool> released =
        runOffThread([this](std::stop_token stop) { return waitForRelease(stop); }, never);
    EXPECT_EQ(released, std::optional<bool>(true));
}

TEST_F(OffThreadTest, GivingUpTellsTheWorkToStopWaitsForItAndDropsWhatItGave) {
    std::atomic<bool> workStopped = false;
    int asked = 0;
    const std::optional<int> result = runOffThread(
        [&](std::stop_token stop) -> int {
            waitForRelease(stop);
            workStopped = stop.stop_requested();
            throw RuntimeError(err::DeviceIOError, QStringLiteral("after the stop"));
        },
        [&] { return ++asked == 2; });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(workStopped); // the work had ended, told to stop, before the wait returned
    EXPECT_EQ(asked, 2);      // not asked again once it said so
    EXPECT_EQ(errorReports(), 0);
}

} // namespace
} // namespace fp::run
