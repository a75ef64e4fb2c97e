/*
 * Builds the fixed palette from the colour constants and makes it the application's.
 * designedPalette fills nine roles through QPalette's constructor, sets the rest one by one, greys
 * the disabled text, and finally copies every Active colour into the Inactive group.
 * useDesignedLook clears any application style sheet before installing that palette.
 */
#include "controls/DesignedPalette.h"

#include <QApplication>

namespace fp::controls {

namespace {

// The faces and edges of the classic light desktop the forms were drawn for.
constexpr QRgb kFace = 0xD4D0C8;
constexpr QRgb kLight = 0xFFFFFF;
constexpr QRgb kShadow = 0x808080;
constexpr QRgb kDarkShadow = 0x404040;
constexpr QRgb kMid = 0xA0A0A0;
constexpr QRgb kText = 0x000000;
constexpr QRgb kBase = 0xFFFFFF;
// Its relative luminance (0.179) lies where black and white text both keep 4.5:1.
constexpr QRgb kHighlight = 0x2A7AB8;
constexpr QRgb kHighlightedText = 0xFFFFFF;
constexpr QRgb kDisabledText = 0x808080;
constexpr QRgb kLink = 0x0000C0;
constexpr QRgb kVisitedLink = 0x800080;
constexpr QRgb kToolTipBase = 0xFFFFE1;

} // namespace

QPalette designedPalette() {
    // The constructor's order is window text, button, light, dark, mid, text, bright text, base,
    // window, so Dark takes the shadow grey and BrightText white.
    QPalette palette(QColor::fromRgb(kText), QColor::fromRgb(kFace), QColor::fromRgb(kLight),
                     QColor::fromRgb(kShadow), QColor::fromRgb(kMid), QColor::fromRgb(kText),
                     QColor::fromRgb(kLight), QColor::fromRgb(kBase), QColor::fromRgb(kFace));
    palette.setColor(QPalette::Midlight, QColor::fromRgb(kFace));
    palette.setColor(QPalette::Shadow, QColor::fromRgb(kDarkShadow));
    palette.setColor(QPalette::ButtonText, QColor::fromRgb(kText));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgb(kFace));
    palette.setColor(QPalette::Highlight, QColor::fromRgb(kHighlight));
    palette.setColor(QPalette::HighlightedText, QColor::fromRgb(kHighlightedText));
    palette.setColor(QPalette::Link, QColor::fromRgb(kLink));
    palette.setColor(QPalette::LinkVisited, QColor::fromRgb(kVisitedLink));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgb(kToolTipBase));
    palette.setColor(QPalette::ToolTipText, QColor::fromRgb(kText));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgb(kShadow));
    // An inactive window looks as an active one; disabled text is grey, as on the design.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor::fromRgb(kDisabledText));
    // Runs after the Active roles are final so that Inactive copies them; the Disabled group is
    // untouched. NoRole lies inside the enum's range but names no colour, so it is skipped.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        if (colorRole == QPalette::NoRole)
            continue;
        palette.setColor(QPalette::Inactive, colorRole, palette.color(QPalette::Active, colorRole));
    }
    return palette;
}

void useDesignedLook() {
    // qobject_cast yields null when the application object is not a QApplication, and then no
    // style sheet is touched.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        application && !application->styleSheet().isEmpty())
        application->setStyleSheet(QString());
    QApplication::setPalette(designedPalette());
}

} // namespace fp::controls
