#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>

namespace fp::test {

// A clock whose time moves only when the program waits: each wait processes pending events
// and then advances the tick by the time asked for. Installed for the life of the object.
class VirtualClock final : public platform::IClock {
public:
    explicit VirtualClock(std::int32_t start = 1000) : m_tick(start), m_scope(*this) {}

    std::int32_t tickCount() override { return m_tick; }
    void waitForEvents(std::int32_t maxMilliseconds) override {
        QCoreApplication::processEvents();
        ++m_waits;
        m_waited += maxMilliseconds > 0 ? maxMilliseconds : 0;
        advance(maxMilliseconds > 0 ? maxMilliseconds : 1);
    }

    void advance(std::int32_t milliseconds) {
        m_tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_tick) +
                                           static_cast<std::uint32_t>(milliseconds));
    }
    int waits() const { return m_waits; }
    long long waitedMilliseconds() const { return m_waited; }

private:
    std::int32_t m_tick;
    int m_waits = 0;
    long long m_waited = 0;
    platform::ScopedService<platform::IClock> m_scope;
};

} // namespace fp::test
