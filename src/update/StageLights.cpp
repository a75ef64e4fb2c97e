/*
 * Maps transfer states and the start of a download onto the six stage pictures of the Update tab,
 * each function returning a changed copy of the pictures shown before.
 */
#include "update/StageLights.h"

namespace fp::update {

// A state sets only some of the pictures; the rest keep their value from shown, so calls build on
// one another.
StageLights lightsAfterState(std::int16_t state, StageLights shown) {
    switch (state) {
    case 1:
    case 2:
    case 3:
        shown.arrow1 = true;
        shown.check1 = false;
        break;
    case 4:
        shown.arrow1 = false;
        shown.check1 = true;
        break;
    case 5:
    case 6:
    case 7:
        // A running download (stage 3's arrow up) shows stage 2 as done throughout.
        shown.arrow2 = !shown.arrow3;
        shown.check2 = shown.arrow3;
        break;
    case 8:
        shown.arrow2 = false;
        shown.check2 = true;
        break;
    default:
        break;
    }
    return shown;
}

StageLights lightsForDownload(StageLights shown) {
    shown.arrow2 = false;
    shown.arrow3 = true;
    shown.check3 = false;
    return shown;
}

} // namespace fp::update
