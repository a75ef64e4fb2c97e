/*
 * Paints the heading band. Each setter stores its value, schedules a repaint and emits
 * PropertyChanged with the property's name; setCaption also tells assistive technology the name
 * changed. paintEvent fills the bands, then the optional border, then the caption twice, shadow
 * copy first, with the band and caption colours translated through the widget's palette.
 */
#include "controls/GradientBand.h"

#include "controls/Accessibility.h"
#include "controls/Twips.h"

#include <QAccessible>
#include <QPainter>

namespace fp::controls {

GradientBand::GradientBand(QWidget* parent) : QWidget(parent) {
    installControlsAccessibility();
    // The bands cover every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBand::changed(const char* property) {
    update();
    emit PropertyChanged(QString::fromLatin1(property));
}

void GradientBand::setColor1(uint color) {
    m_color1 = color;
    changed("Color1");
}

void GradientBand::setColor2(uint color) {
    m_color2 = color;
    changed("Color2");
}

void GradientBand::setSteps(int steps) {
    m_steps = steps;
    changed("Steps");
}

void GradientBand::setOrientation(Qt::Orientation orientation) {
    m_orientation = orientation;
    changed("Orientation");
}

void GradientBand::setBorder(bool border) {
    m_border = border;
    changed("Border");
}

void GradientBand::setCaption(const QString& caption) {
    m_caption = caption;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    changed("Caption");
}

void GradientBand::setForeColor(uint color) {
    m_foreColor = color;
    changed("ForeColor");
}

void GradientBand::setShadowColor(uint color) {
    m_shadowColor = color;
    changed("ShadowColor");
}

void GradientBand::setShadowOffset(QPoint twips) {
    m_shadowOffset = twips;
    changed("ShadowOffset");
}

void GradientBand::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    changed("Alignment");
}

namespace {

// Step `step` of `steps` between the two colours: the first is `from`, the last `to`.
QColor shade(const QColor& from, const QColor& to, int step, int steps) {
    const int last = steps - 1;
    // One step or fewer has no span to mix over. Otherwise, from 128 to 224 over 255 steps, step
    // 127 gives 128 + 96 * 127 / 254 = 176.
    if (last <= 0)
        return from;
    auto mix = [&](int a, int b) { return a + (b - a) * step / last; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

} // namespace

void GradientBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool across = m_orientation == Qt::Horizontal;
    const int length = across ? width() : height();
    // A step narrower than a pixel could not show, and would keep an end colour off screen.
    const int steps = qBound(1, m_steps, qMax(1, length));
    const QColor from = translateOleColor(m_color1, palette());
    const QColor to = translateOleColor(m_color2, palette());
    // Step i covers [i * length / steps, (i + 1) * length / steps): even bands, no gaps.
    for (int step = 0; step < steps; ++step) {
        // 64-bit products so step * length cannot overflow. Length 100 in 3 steps gives bands
        // 0-33, 33-66 and 66-100.
        const int start = int(qint64(step) * length / steps);
        const int end = int(qint64(step + 1) * length / steps);
        const QRect band =
            across ? QRect(start, 0, end - start, height()) : QRect(0, start, width(), end - start);
        painter.fillRect(band, shade(from, to, step, steps));
    }
    QRectF textBox = rect();
    if (m_border) {
        painter.setPen(QColor(Qt::black));
        // A one-pixel pen traces a rect one pixel smaller, inside the widget; the text box then
        // keeps clear of that line.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        textBox.adjust(1, 1, -1, -1);
    }
    if (m_caption.isEmpty())
        return;
    painter.setFont(font());
    // Twips become fractional pixels: the default (30, 10) shifts the shadow by 2 and about 0.67
    // pixels.
    const QPointF shadowShift(qreal(m_shadowOffset.x()) / twipsPerPixel,
                              qreal(m_shadowOffset.y()) / twipsPerPixel);
    painter.setPen(translateOleColor(m_shadowColor, palette()));
    painter.drawText(textBox.translated(shadowShift), int(m_alignment), m_caption);
    painter.setPen(translateOleColor(m_foreColor, palette()));
    painter.drawText(textBox, int(m_alignment), m_caption);
}

} // namespace fp::controls
