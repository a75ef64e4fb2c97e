#pragma once

namespace fp::controls {

// Forms measure in twips; the screen has 15 twips to a pixel (96 dots per inch).
constexpr int twipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return (twips >= 0 ? twips + twipsPerPixel / 2 : twips - twipsPerPixel / 2) / twipsPerPixel;
}
constexpr int pixelsToTwips(int pixels) {
    return pixels * twipsPerPixel;
}

} // namespace fp::controls
