/*
 * A one-line link label: setters store colours as optionals and report each write by name through
 * changed, pointerAt swaps the current underline and colour only when the pointer crosses the
 * edge, and paintEvent draws from that current state. A left click released inside, or a press
 * key, calls open, which passes the URL to the platform launcher and emits launchFailed when
 * modShellFileDisk::launchResult maps the launcher's result to anything other than -1. Unset
 * colours resolve against the palette each time they are read or painted.
 */
#include "controls/XLinkLabel.h"

#include "controls/Accessibility.h"
#include "controls/XPictureButton.h"
#include "modules/modShellFileDisk.h"
#include "platform/Launcher.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fp::controls {

XLinkLabel::XLinkLabel(QWidget* parent) : QWidget(parent) {
    installControlsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The label starts in its normal look; m_currentTextColor starts unset, so the text follows
    // the palette's WindowText.
    m_currentUnderline = m_normUnderline;
}

QString XLinkLabel::defaultUrl() {
    return QStringLiteral("https://www.ombrel.com/");
}

void XLinkLabel::changed(const char* property) {
    update();
    emit PropertyChanged(QString::fromLatin1(property));
}

void XLinkLabel::setCaption(const QString& caption) {
    m_caption = caption;
    // The caption is the accessible name, so assistive technology is told to read it again;
    // updateGeometry follows because sizeHint is measured from the caption.
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    updateGeometry();
    changed("Caption");
}

void XLinkLabel::setUrl(const QString& url) {
    m_url = url;
    // The URL is never drawn, so there is no repaint here.
    emit PropertyChanged(QStringLiteral("URL"));
}

QColor XLinkLabel::resolve(const std::optional<OleColor>& color,
                           QPalette::ColorRole hostRole) const {
    // A set colour goes through translateOleColor with this palette; an unset one is the host
    // palette's colour for the given role.
    return color ? translateOleColor(*color, palette()) : palette().color(hostRole);
}

uint XLinkLabel::backColor() const {
    // Reading an unset colour reports the palette's current colour but leaves the member unset, so
    // it keeps following later palette changes.
    return m_backColor.value_or(toOleColor(palette().color(QPalette::Window)));
}

void XLinkLabel::setBackColor(uint color) {
    m_backColor = color;
    changed("BackColor");
}

void XLinkLabel::resetBackColor() {
    m_backColor.reset();
    changed("BackColor");
}

uint XLinkLabel::normTextColor() const {
    return m_normTextColor.value_or(toOleColor(palette().color(QPalette::WindowText)));
}

// The normal colour shows at once, even under the pointer, until the pointer next crosses in.
void XLinkLabel::setNormTextColor(uint color) {
    m_normTextColor = color;
    m_currentTextColor = m_normTextColor;
    changed("NormTextColor");
}

void XLinkLabel::resetNormTextColor() {
    m_normTextColor.reset();
    // Clearing the current colour too makes the text fall back to WindowText at once.
    m_currentTextColor.reset();
    changed("NormTextColor");
}

uint XLinkLabel::hoverTextColor() const {
    return m_hoverTextColor.value_or(toOleColor(palette().color(QPalette::WindowText)));
}

void XLinkLabel::setHoverTextColor(uint color) {
    m_hoverTextColor = color;
    changed("HoverTextColor");
}

void XLinkLabel::resetHoverTextColor() {
    m_hoverTextColor.reset();
    changed("HoverTextColor");
}

void XLinkLabel::setNormUnderline(bool underline) {
    m_normUnderline = underline;
    // As with the normal colour, the new underline shows at once, even under the pointer.
    m_currentUnderline = underline;
    changed("NormUnderline");
}

void XLinkLabel::setHoverUnderline(bool underline) {
    m_hoverUnderline = underline;
    // The hover underline takes effect only at the next crossing in.
    changed("HoverUnderline");
}

QColor XLinkLabel::currentTextColor() const {
    return resolve(m_currentTextColor, QPalette::WindowText);
}

QSize XLinkLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Caption advance by one font line, with no margin; the focus frame is drawn over the text's
    // edges.
    return {metrics.horizontalAdvance(m_caption), metrics.height()};
}

void XLinkLabel::open() {
    // Both the mouse and the key paths end here, so this test covers both.
    if (!isEnabled())
        return;
    const int result = platform::launcher().execute(QString(), m_url, QString(), QString());
    if (modShellFileDisk::launchResult(result) != -1)
        emit launchFailed(m_url);
}

void XLinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent is set, so the whole rectangle must be filled here.
    painter.fillRect(rect(), resolve(m_backColor, QPalette::Window));
    QFont drawing = font();
    drawing.setUnderline(m_currentUnderline);
    painter.setFont(drawing);
    painter.setPen(currentTextColor());
    // The baseline sits at the ascent, putting the top of the text at y = 0; the caption is
    // neither clipped nor elided to the width.
    painter.drawText(QPoint(0, QFontMetrics(drawing).ascent()), m_caption);
    if (hasFocus())
        paintFocusFrame(this, painter);
}

void XLinkLabel::keyPressEvent(QKeyEvent* event) {
    // Keys other than the press keys, Tab among them, go to QWidget's handling.
    if (!isPressKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    open();
}

// The edges count as inside; only a crossing changes the look.
void XLinkLabel::pointerAt(QPoint position) {
    const bool inside = position.x() >= 0 && position.x() <= width() && position.y() >= 0 &&
                        position.y() <= height();
    // For a 100-pixel-wide label, x = 100 counts as inside, although rect().contains would reject
    // it.
    if (inside == m_hover)
        return;
    m_hover = inside;
    m_currentUnderline = inside ? m_hoverUnderline : m_normUnderline;
    m_currentTextColor = inside ? m_hoverTextColor : m_normTextColor;
    update();
}

void XLinkLabel::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position().toPoint());
}

void XLinkLabel::enterEvent(QEnterEvent* event) {
    if (isEnabled())
        pointerAt(event->position().toPoint());
}

void XLinkLabel::leaveEvent(QEvent*) {
    // (-1, -1) is always outside, so leaving restores the normal look when the pointer was counted
    // inside.
    if (isEnabled())
        pointerAt(QPoint(-1, -1));
}

void XLinkLabel::mousePressEvent(QMouseEvent* event) {
    // Any press sets the flag, so a right press after a left one cancels the pending click.
    m_pressedInside = event->button() == Qt::LeftButton;
}

void XLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The click needs a left press followed by a left release inside the rectangle; dragging out
    // before release cancels it.
    const bool click = m_pressedInside && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressedInside = false;
    if (click)
        open();
}

// A new font is the drawing font as it comes, underline included.
void XLinkLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_currentUnderline = font().underline();
        // sizeHint depends on the font metrics.
        updateGeometry();
        changed("Font");
    } else if (event->type() == QEvent::EnabledChange) {
        emit PropertyChanged(QStringLiteral("Enabled"));
    } else if (event->type() == QEvent::PaletteChange) {
        // Unset colours follow the palette, so a palette change only needs a repaint.
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace fp::controls
