#pragma once

#include "platform/Service.h"

#include <cstdint>

namespace fp::platform {

// The millisecond tick and the wait for window events that `Pause` is made of.
class IClock {
public:
    virtual ~IClock() = default;

    // Milliseconds of a monotonic clock, as a signed 32-bit value that wraps around.
    virtual std::int32_t tickCount() = 0;

    // Processes pending events, then waits for further events for at most the given time.
    virtual void waitForEvents(std::int32_t maxMilliseconds) = 0;
};

template <> IClock& backendInstance<IClock>();

inline IClock& clock() {
    return Service<IClock>::get();
}

} // namespace fp::platform
