#include "controls/OleColor.h"

#include <QGuiApplication>

#include <optional>

namespace fp::controls {

namespace {

struct PaletteColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette role that plays each Windows system colour on this desktop.
std::optional<PaletteColor> paletteColorFor(unsigned systemIndex) {
    constexpr auto active = QPalette::Active;
    switch (systemIndex) {
    case 0:  // scroll bar
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return PaletteColor{active, QPalette::Button};
    case 1:  // desktop
    case 4:  // menu
    case 30: // menu bar
        return PaletteColor{active, QPalette::Window};
    case 2:  // active caption
    case 13: // highlight
    case 27: // active caption gradient
    case 29: // menu highlight
        return PaletteColor{active, QPalette::Highlight};
    case 3:  // inactive caption
    case 28: // inactive caption gradient
        return PaletteColor{QPalette::Inactive, QPalette::Highlight};
    case 5: // window
        return PaletteColor{active, QPalette::Base};
    case 6:  // window frame
    case 21: // 3-D dark shadow
        return PaletteColor{active, QPalette::Shadow};
    case 7: // menu text
        return PaletteColor{active, QPalette::WindowText};
    case 8:  // window text
    case 19: // inactive caption text
        return PaletteColor{active, QPalette::Text};
    case 9:  // caption text
    case 14: // highlight text
        return PaletteColor{active, QPalette::HighlightedText};
    case 12: // application workspace
    case 16: // button shadow
        return PaletteColor{active, QPalette::Dark};
    case 17: // grey text
        return PaletteColor{QPalette::Disabled, QPalette::Text};
    case 18: // button text
        return PaletteColor{active, QPalette::ButtonText};
    case 20: // 3-D highlight
        return PaletteColor{active, QPalette::Light};
    case 22: // 3-D light
        return PaletteColor{active, QPalette::Midlight};
    case 23: // tool tip text
        return PaletteColor{active, QPalette::ToolTipText};
    case 24: // tool tip background
        return PaletteColor{active, QPalette::ToolTipBase};
    case 26: // hot-tracked item
        return PaletteColor{active, QPalette::Link};
    default:
        return std::nullopt;
    }
}

} // namespace

QColor translateOleColor(OleColor color, const QPalette& palette) {
    if (!isSystemColor(color))
        return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
    if (color > 0x800000FFu)
        return QColor(Qt::black);
    const auto source = paletteColorFor(color & 0xFF);
    if (!source)
        return QColor(Qt::black);
    QColor resolved = palette.color(source->group, source->role);
    resolved.setAlpha(255);
    return resolved;
}

QColor translateOleColor(OleColor color) {
    return translateOleColor(color, QGuiApplication::palette());
}

OleColor toOleColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return oleRgb(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace fp::controls
