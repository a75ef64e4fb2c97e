/*
 * Implements the two-copy label. Setters store, repaint and emit PropertyChanged; setPhase checks
 * its range first and then recomputes both copies' origins through layOut. paintEvent fills the
 * back colour, draws the lower copy, an optional border round the upper copy, then the upper copy.
 * The mouse handlers report only what lands on the upper copy, keep reporting moves and the
 * release while a press that began there lasts, and give positions in twips from that copy's
 * corner.
 */
#include "controls/Label3D.h"

#include "controls/Accessibility.h"
#include "platform/ErrorNumbers.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace fp::controls {

namespace {

struct PhaseOffsets {
    QPoint lower;
    QPoint upper;
};

// One pixel between the copies, toward the corner each phase names.
constexpr PhaseOffsets phaseOffsets[] = {
    {{1, 1}, {0, 0}}, // lower copy right and down
    {{0, 1}, {1, 0}}, // left and down
    {{1, 0}, {0, 1}}, // right and up
    {{0, 0}, {1, 1}}, // left and up
};

// Buttons as bits: left 1, right 2, middle 4, so left and right together give 3.
qint16 buttonCode(Qt::MouseButtons buttons) {
    return qint16((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                  (buttons & Qt::MiddleButton ? 4 : 0));
}

// Shift 1, Control 2, Alt 4; e.g. Control+Alt gives 6.
qint16 shiftCode(Qt::KeyboardModifiers modifiers) {
    return qint16((modifiers & Qt::ShiftModifier ? 1 : 0) |
                  (modifiers & Qt::ControlModifier ? 2 : 0) |
                  (modifiers & Qt::AltModifier ? 4 : 0));
}

} // namespace

Label3D::Label3D(QWidget* parent) : QWidget(parent) {
    installControlsAccessibility();
    // twipsToPixels(100) rounds 100 / 15 to 7 pixels.
    setMinimumSize(minimumSide, minimumSide);
    // Tracking lets MouseMove fire with no button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    layOut();
}

void Label3D::changed(const char* property) {
    update();
    emit PropertyChanged(QString::fromLatin1(property));
}

void Label3D::setCaption(const QString& caption) {
    m_caption = caption;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    changed("Caption");
}

void Label3D::setForeColor1(uint color) {
    m_foreColor1 = color;
    changed("ForeColor1");
}

void Label3D::setForeColor2(uint color) {
    m_foreColor2 = color;
    changed("ForeColor2");
}

void Label3D::setAlignment(int alignment) {
    m_alignment = alignment;
    changed("Alignment");
}

void Label3D::setPhase(int phase) {
    if (phase < 0 || phase > 255)
        throw err::error(err::Overflow);
    m_phase = phase;
    layOut();
    changed("Phase");
}

void Label3D::setBackColor(uint color) {
    m_backColor = color;
    changed("BackColor");
}

void Label3D::setBorderStyle(int style) {
    m_borderStyle = style;
    changed("BorderStyle");
}

void Label3D::Refresh() {
    repaint();
}

// The 100-twip least size is the widget's minimum size, which every resize respects.
void Label3D::layOut() {
    // Phases 4 to 255 fall outside the table; the origins keep what the last phase in range set.
    if (m_phase >= 0 && m_phase < int(std::size(phaseOffsets))) {
        m_lowerOrigin = phaseOffsets[m_phase].lower;
        m_upperOrigin = phaseOffsets[m_phase].upper;
    }
}

void Label3D::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

void Label3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), translateOleColor(m_backColor, palette()));
    painter.setFont(font());
    paintCopy(painter, lowerLabelRect(), m_foreColor1);
    QRect upper = upperLabelRect();
    // Only the upper copy is framed; its text then moves one pixel in, clear of the line.
    if (m_borderStyle == FixedSingle) {
        painter.setPen(QColor(Qt::black));
        painter.drawRect(upper.adjusted(0, 0, -1, -1));
        upper.adjust(1, 1, -1, -1);
    }
    paintCopy(painter, upper, m_foreColor2);
}

void Label3D::paintCopy(QPainter& painter, QRect box, OleColor color) const {
    // Alignment values other than 1 and 2 draw left-aligned.
    int horizontal = Qt::AlignLeft;
    if (m_alignment == RightJustify)
        horizontal = Qt::AlignRight;
    else if (m_alignment == Center)
        horizontal = Qt::AlignHCenter;
    painter.setPen(translateOleColor(color, palette()));
    painter.drawText(box, horizontal | Qt::AlignTop | Qt::TextWordWrap, m_caption);
}

bool Label3D::onUpperLabel(QPointF position) const {
    // The upper copy is as large as the control, so a non-zero origin pushes it one pixel past an
    // edge; only its visible part counts.
    return upperLabelRect().intersected(rect()).contains(position.toPoint());
}

float Label3D::twipsX(QPointF position) const {
    // E.g. with the upper origin at (1, 0), a press at x = 5 gives (5 - 1) * 15 = 60 twips.
    return float((position.x() - m_upperOrigin.x()) * twipsPerPixel);
}

float Label3D::twipsY(QPointF position) const {
    return float((position.y() - m_upperOrigin.y()) * twipsPerPixel);
}

void Label3D::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!onUpperLabel(at))
        return;
    m_pressedOnUpper = true;
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(at),
                   twipsY(at));
}

// The second press of a double-click raises DblClick instead of MouseDown, and its release
// raises no Click.
void Label3D::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!onUpperLabel(event->position()))
        return;
    m_pressedOnUpper = true;
    m_secondPress = true;
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

// While a press on the upper copy lasts it keeps the pointer, as a label holding the capture.
void Label3D::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!m_pressedOnUpper && !onUpperLabel(at))
        return;
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(at),
                   twipsY(at));
}

void Label3D::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!m_pressedOnUpper)
        return;
    // The press lasts while any button stays held; releasing the last one ends it.
    m_pressedOnUpper = event->buttons() != Qt::NoButton;
    // A Click needs the left button, a release that does not end a double-click, and the pointer
    // still on the upper copy.
    const bool click = event->button() == Qt::LeftButton && !m_secondPress && onUpperLabel(at);
    m_secondPress = false;
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(at),
                 twipsY(at));
    if (click)
        emit Click();
}

void Label3D::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        changed("Font");
    else if (event->type() == QEvent::EnabledChange)
        changed("Enabled");
    QWidget::changeEvent(event);
}

} // namespace fp::controls
