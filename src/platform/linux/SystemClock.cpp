#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

namespace fp::platform {

namespace {

class SystemClock final : public IClock {
public:
    std::int32_t tickCount() override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto millis = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(millis));
    }

    // Sleeps in the event dispatcher until an event or the deadline: no CPU is spent waiting.
    // The dispatcher is asked directly: once the application was told to quit (its window
    // closed during a run), every new event loop returns at once and would make a busy wait.
    void waitForEvents(std::int32_t maxMilliseconds) override {
        if (!QCoreApplication::instance()) {
            const timespec pause{maxMilliseconds / 1000, (maxMilliseconds % 1000) * 1000000L};
            ::nanosleep(&pause, nullptr);
            return;
        }
        QCoreApplication::processEvents();
        if (maxMilliseconds <= 0)
            return;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        deadline.start(maxMilliseconds);
        QEventLoop loop;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

} // namespace

template <> IClock& backendInstance<IClock>() {
    static SystemClock clock;
    return clock;
}

} // namespace fp::platform
