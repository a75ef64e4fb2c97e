#pragma once

#include <cstdint>

namespace fp::run {

// Returns once the tick count has passed the start by more than the given time, having let
// the window process its events all the while. The wait sleeps in the event loop, and a
// tick count that wraps around during the wait changes nothing.
void Pause(std::int32_t milliseconds);

} // namespace fp::run
