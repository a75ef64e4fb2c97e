#pragma once

#include "support/SandboxRoot.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace fp::test {

// Palette roles in colours that cannot be mistaken for one another, so a rendered pixel
// tells which system colour drew it.
struct TestPalette {
    static constexpr QRgb face = 0xFFC0C0C0;      // button face
    static constexpr QRgb highlight = 0xFF000080; // highlight
    static constexpr QRgb light = 0xFFFFFFFF;     // 3-D highlight
    static constexpr QRgb midlight = 0xFFE0E0E0;  // 3-D light
    static constexpr QRgb dark = 0xFF808080;      // button shadow
    static constexpr QRgb shadow = 0xFF202020;    // 3-D dark shadow
    static constexpr QRgb buttonText = 0xFF300000;
    static constexpr QRgb window = 0xFFD4D0C8;
    static constexpr QRgb windowText = 0xFF003000;

    static QPalette make() {
        QPalette palette;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Button, QColor::fromRgb(face));
            palette.setColor(group, QPalette::Highlight, QColor::fromRgb(highlight));
            palette.setColor(group, QPalette::Light, QColor::fromRgb(light));
            palette.setColor(group, QPalette::Midlight, QColor::fromRgb(midlight));
            palette.setColor(group, QPalette::Dark, QColor::fromRgb(dark));
            palette.setColor(group, QPalette::Shadow, QColor::fromRgb(shadow));
            palette.setColor(group, QPalette::ButtonText, QColor::fromRgb(buttonText));
            palette.setColor(group, QPalette::Window, QColor::fromRgb(window));
            palette.setColor(group, QPalette::WindowText, QColor::fromRgb(windowText));
        }
        return palette;
    }
};

// Text drawn without smoothing, so that every ink pixel has exactly the pen's colour.
inline void useCrispText(QWidget& widget) {
    QFont font = widget.font();
    font.setStyleStrategy(QFont::NoAntialias);
    widget.setFont(font);
}

inline QImage render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of exactly this colour (empty when none).
inline QRect boundsOf(const QImage& image, QRgb color, const QRect& within = {}) {
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline int countOf(const QImage& image, QRgb color, const QRect& within = {}) {
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u);
    return count;
}

// Input delivered straight to a widget, as the window system would after hit-testing.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

inline void sendMove(QWidget& widget, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void sendEnter(QWidget& widget, QPoint at) {
    const QPointF local(at);
    QEnterEvent event(local, local, QPointF(widget.mapToGlobal(at)));
    QApplication::sendEvent(&widget, &event);
}

inline void sendLeave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

inline void sendKey(QWidget& widget, QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(&widget, &event);
}

// Every controls test runs in a sandbox of its own.
class ControlTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
};

} // namespace fp::test
