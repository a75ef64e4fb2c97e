#include "sites/Pause.h"
#include "platform/Clock.h"
#include "support/ProgramFixture.h"

#include <QTimer>

#include <limits>

namespace fp::sites {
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

} // namespace
} // namespace fp::sites
