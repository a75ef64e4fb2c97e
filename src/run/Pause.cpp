/*
 * Waits in the event loop until the tick count has moved more than the given milliseconds past its
 * start.
 */
#include "run/Pause.h"

#include "errors/Procedure.h"
#include "platform/Clock.h"

namespace fp::run {

void Pause(std::int32_t milliseconds) {
    Procedure proc(QStringLiteral("frmMain Pause"));
    proc.run([&] {
        platform::IClock& clock = platform::clock();
        proc.at(110);
        const std::int32_t start = clock.tickCount();
        const std::int64_t wanted = milliseconds;
        std::int64_t elapsed = 0;
        proc.at(120);
        do {
            // Asking for the remaining time plus one aims at the first tick past wanted: 1000
            // first waits 1001 ms, and an early wake loops with what remains.
            clock.waitForEvents(
                static_cast<std::int32_t>(std::max<std::int64_t>(wanted - elapsed + 1, 0)));
            // The distance from the start, measured modulo 2^32 so a wrap is harmless.
            elapsed =
                static_cast<std::uint32_t>(clock.tickCount()) - static_cast<std::uint32_t>(start);
        } while (elapsed <= wanted);
    });
}

} // namespace fp::run
