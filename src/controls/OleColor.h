#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace fp::controls {

// A colour as forms store it: 0x00BBGGRR for a plain colour, 0x800000nn for system colour nn.
using OleColor = std::uint32_t;

namespace SystemColor {
enum : OleColor {
    ActiveBorder = 0x8000000A,
    Highlight = 0x8000000D,
    HighlightText = 0x8000000E,
    ButtonFace = 0x8000000F,
    ButtonShadow = 0x80000010,
    ButtonText = 0x80000012,
    ThreeDHighlight = 0x80000014,
    ThreeDDarkShadow = 0x80000015,
    ThreeDLight = 0x80000016,
};
} // namespace SystemColor

constexpr OleColor oleRgb(int red, int green, int blue) {
    return OleColor(red & 0xFF) | OleColor(green & 0xFF) << 8 | OleColor(blue & 0xFF) << 16;
}

constexpr bool isSystemColor(OleColor color) {
    return (color & 0x80000000u) != 0;
}

// The colour to draw with: a plain colour as it is, a system colour from the matching role
// of `palette` (the desktop's palette unless a widget passes its own). An unknown system
// colour number draws black.
QColor translateOleColor(OleColor color, const QPalette& palette);
QColor translateOleColor(OleColor color);

// The plain OLE value of a colour (its alpha is dropped).
OleColor toOleColor(const QColor& color);

} // namespace fp::controls
