#pragma once

#include <cstdint>

namespace fp::update {

// Which of the six stage pictures of the Update tab are shown: per stage an arrow (under
// way) and a check mark (done); both hidden means the stage has not begun.
struct StageLights {
    bool arrow1 = false;
    bool check1 = false;
    bool arrow2 = false;
    bool check2 = false;
    bool arrow3 = false;
    bool check3 = false;

    bool operator==(const StageLights&) const = default;
};

// The pictures after one transfer state, given those shown before: states 1-3 put stage 1's
// arrow up, 4 its check mark; 5-7 stage 2's arrow (its check mark while a download shows
// stage 3's arrow), 8 its check mark; every other state changes nothing.
StageLights lightsAfterState(std::int16_t state, StageLights shown);

// All pictures hidden, as InitLights leaves them.
inline constexpr StageLights kLightsOff{};

// Stage 3 under way, as a download starts it: stage 2's arrow hidden, stage 3's arrow up.
StageLights lightsForDownload(StageLights shown);

} // namespace fp::update
