/*
 * Holds the press-key test and the focus-frame drawing that the link label also uses, and
 * XPictureButton, a QLabel whose left press and release inside, or whose press key, go through
 * click. click emits clicked only while enabled, so a disabled button never reports a press.
 */
#include "controls/XPictureButton.h"

#include "controls/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fp::controls {

bool isPressKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is refused, so holding a key presses once; any modifier, such as Shift with
        // Enter, refuses the key.
        return !event.isAutoRepeat() && event.modifiers() == Qt::NoModifier;
    default:
        return false;
    }
}

// Drawn by the control itself: a style may draw no focus frame at all.
void paintFocusFrame(QWidget* control, QPainter& painter) {
    // Saving and restoring the painter leaves the caller's pen and brush as they were.
    painter.save();
    QPen dots(control->palette().color(QPalette::WindowText));
    dots.setStyle(Qt::DotLine);
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    // For a 50×20 control the rectangle becomes 49×19, and with the one-pixel pen its outline
    // lands on pixels 0 to 49 and 0 to 19, the last column and row inside the control.
    painter.drawRect(control->rect().adjusted(0, 0, -1, -1));
    painter.restore();
}

XPictureButton::XPictureButton(QWidget* parent) : QLabel(parent) {
    installControlsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
}

void XPictureButton::click() {
    if (isEnabled())
        emit clicked();
}

void XPictureButton::paintEvent(QPaintEvent* event) {
    // The label draws its picture first, and the frame goes on top.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    paintFocusFrame(this, painter);
}

void XPictureButton::mousePressEvent(QMouseEvent* event) {
    m_pressedInside = event->button() == Qt::LeftButton;
}

void XPictureButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = m_pressedInside && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint());
    // Every release clears the flag, so a later release cannot reuse an old press.
    m_pressedInside = false;
    if (inside)
        click();
}

void XPictureButton::keyPressEvent(QKeyEvent* event) {
    if (!isPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    click();
}

} // namespace fp::controls
