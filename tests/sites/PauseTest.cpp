#include "run/Pause.h"
#include "platform/Clock.h"
#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <limits>

namespace fp::run {
namespace {

class PauseTest : public test::ProgramFixture {};

TEST_F(PauseTest, ReturnsOnlyAfterTheTimeHasPassed) {
    struct Case {
        std::int32_t start;
        std::int32_t milliseconds;
    };
    const Case cases[] = {
        {1000, 1000},
        {std::numeric_limits<std::int32_t>::max() - 300, 1000}, // the tick wraps during the wait
        {-5, 1000},
        {0, 0},
    };
    for (const Case& c : cases) {
        test::VirtualClock virtualClock(c.start);
        Pause(c.milliseconds);
        const auto elapsed = static_cast<std::uint32_t>(virtualClock.tickCount()) -
                             static_cast<std::uint32_t>(c.start);
        EXPECT_GT(elapsed, static_cast<std::uint32_t>(c.milliseconds)) << c.start;
        EXPECT_LE(elapsed, static_cast<std::uint32_t>(c.milliseconds) + 2) << c.start;
    }
}

TEST_F(PauseTest, WindowEventsRunWhileItWaits) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    Pause(-1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock.waits(), 1);
}

TEST_F(PauseTest, RealClockWaitsAtLeastTheTimeAsked) {
    platform::ScopedService<platform::IClock> real(platform::backendInstance<platform::IClock>());
    bool ran = false;
    QTimer::singleShot(5, [&] { ran = true; });
    const std::int32_t start = platform::clock().tickCount();
    Pause(30);
    EXPECT_GT(platform::clock().tickCount() - start, 30);
    EXPECT_TRUE(ran);
}

// Counts the waits of the real clock.
class CountingClock final : public platform::IClock {
public:
    std::int32_t tickCount() override { return real().tickCount(); }
    void waitForEvents(std::int32_t maxMilliseconds) override {
        ++waits;
        real().waitForEvents(maxMilliseconds);
    }
    int waits = 0;

private:
    static platform::IClock& real() { return platform::backendInstance<platform::IClock>(); }
};

// Once the application has been told to quit (its window closed mid-run), a wait must still
// sleep instead of spinning: a handful of waits for 100 ms, not thousands. Run in a child
// process, since the request to quit cannot be taken back.
TEST_F(PauseTest, RealClockSleepsAfterTheApplicationWasToldToQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CountingClock counting;
            platform::ScopedService<platform::IClock> installed(counting);
            QCoreApplication::exit(0);
            Pause(100);
            std::fprintf(stderr, "waits: %d\n", counting.waits);
            std::exit(counting.waits < 20 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "waits: ");
}

} // namespace
} // namespace fp::run
