/*
 * A progress bar that paints its back colour, an optional one-pixel shadow frame, and a bar filled
 * in proportion to Value between Min and Max. The setters clamp Max to at least 1 and above Min,
 * Min to at least 0 and below Max, and Value into [Min, Max]; each write repaints and reports its
 * name. A left press and release inside emits Click.
 */
#include "controls/XProgBar.h"

#include "controls/Accessibility.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace fp::controls {

XProgBar::XProgBar(QWidget* parent) : QWidget(parent) {
    installControlsAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void XProgBar::changed(const char* property) {
    update();
    emit PropertyChanged(QString::fromLatin1(property));
}

void XProgBar::setBackColor(uint color) {
    m_backColor = color;
    changed("BackColor");
}

void XProgBar::setBarColor(uint color) {
    m_barColor = color;
    changed("BarColor");
}

void XProgBar::setVertical(bool vertical) {
    m_vertical = vertical;
    changed("Vertical");
}

void XProgBar::setFlat(bool flat) {
    m_flat = flat;
    changed("Flat");
}

void XProgBar::setValue(int value) {
    if (value > m_max)
        value = m_max;
    if (value < m_min)
        value = m_min;
    m_value = value;
    changed("Value");
    // Assistive technology gets the clamped value, not the requested one.
    QAccessibleValueChangeEvent event(this, m_value);
    QAccessible::updateAccessibility(&event);
}

void XProgBar::setMax(int max) {
    // With Min 10, setMax(5) becomes 11; setMax(0) first becomes 1.
    if (max <= 0)
        max = 1;
    if (m_min >= max)
        max = m_min + 1;
    m_max = max;
    // Shrinking Max pulls Value down, so Value is reported before Max.
    if (m_value > m_max)
        setValue(m_max);
    changed("Max");
}

void XProgBar::setMin(int min) {
    // With Max 100, setMin(100) becomes 99, and setMin(-5) becomes 0.
    if (min >= m_max)
        min = m_max - 1;
    if (min < 0)
        min = 0;
    m_min = min;
    if (m_value < m_min)
        setValue(m_min);
    changed("Min");
}

QRect XProgBar::innerRect() const {
    // The framed bar gives up one pixel on each side to the frame.
    return m_flat ? rect() : rect().adjusted(1, 1, -1, -1);
}

// The filled share is (Value - Min) / (Max - Min) of the inner length, rounded down.
QRect XProgBar::barRect() const {
    const QRect inner = innerRect();
    // The 64-bit arithmetic keeps the length × filled product from overflowing; setMax and setMin
    // keep Max above Min, so the range is at least 1.
    const qint64 range = qint64(m_max) - m_min;
    const qint64 filled = qint64(m_value) - m_min;
    if (m_vertical) {
        // The fill grows up from the bottom: a framed 16×120 bar has an inner height of 118 and a
        // bottom of 118, so Value 50 of 0..100 gives length 59 and a top of 119 − 59 = 60.
        const int length = int(inner.height() * filled / range);
        return {inner.left(), inner.bottom() + 1 - length, inner.width(), length};
    }
    const int length = int(inner.width() * filled / range);
    return {inner.left(), inner.top(), length, inner.height()};
}

QSize XProgBar::sizeHint() const {
    return m_vertical ? QSize(16, 120) : QSize(120, 16);
}

void XProgBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), translateOleColor(m_backColor, palette()));
    if (!m_flat) {
        painter.setPen(translateOleColor(SystemColor::ButtonShadow, palette()));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect bar = barRect();
    // At Value == Min the length is zero and the fill is skipped.
    if (!bar.isEmpty())
        painter.fillRect(bar, translateOleColor(m_barColor, palette()));
}

void XProgBar::mousePressEvent(QMouseEvent* event) {
    m_pressedInside = event->button() == Qt::LeftButton;
}

void XProgBar::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressedInside && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressedInside = false;
    if (click)
        emit Click();
}

} // namespace fp::controls
