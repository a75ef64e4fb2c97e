/*
 * Implements the flat button: layOutButton centres caption and picture in the face, and paintEvent
 * picks one of four looks (disabled, pressed, hover, normal) from the state and draws background,
 * edge, caption, focus dots and picture in that order. A press is marked by the mouse or the Space
 * key and cleared on release, which, when a press was marked, emits MouseLeave and clicks;
 * pointerAt keeps hover and press in step as the pointer crosses the edge. The layout is
 * recomputed from the current caption, font, size and picture on each paint and each rect query.
 * Setters store, repaint and emit PropertyChanged.
 */
#include "controls/XDWButton.h"

#include "controls/Accessibility.h"
#include "controls/ButtonPicture.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <optional>

namespace fp::controls {

// Origins are moved only for the four known orientations; any other value returns `previous`
// unchanged.
ButtonLayout layOutButton(QSize face, QSize caption, QSize picture, int orientation,
                          const ButtonLayout& previous) {
    // A 5-pixel gap separates caption and picture only when both have width.
    const int gap = caption.width() > 0 && picture.width() > 0 ? 5 : 0;
    ButtonLayout layout = previous;
    switch (orientation) {
    case XDWButton::PictureAboveCaption:
    case XDWButton::CaptionAbovePicture: {
        // E.g. face 40 high, caption 13, picture 16, gap 5: top = (40 - 13 - 16 - 5) / 2 = 3, so a
        // picture above sits at y 3 and the caption at 3 + 16 + 5 = 24.
        const int top = (face.height() - caption.height() - picture.height() - gap) / 2;
        layout.captionOrigin.setX((face.width() - caption.width()) / 2);
        layout.pictureOrigin.setX((face.width() - picture.width()) / 2);
        const bool pictureFirst = orientation == XDWButton::PictureAboveCaption;
        layout.pictureOrigin.setY(pictureFirst ? top : top + caption.height() + gap);
        layout.captionOrigin.setY(pictureFirst ? top + picture.height() + gap : top);
        break;
    }
    case XDWButton::PictureLeftOfCaption:
    case XDWButton::CaptionLeftOfPicture: {
        // Content wider than the face gives a negative left, so both ends run past the face
        // evenly.
        const int left = (face.width() - caption.width() - picture.width() - gap) / 2;
        layout.captionOrigin.setY((face.height() - caption.height()) / 2);
        layout.pictureOrigin.setY((face.height() - picture.height()) / 2);
        const bool pictureFirst = orientation == XDWButton::PictureLeftOfCaption;
        layout.pictureOrigin.setX(pictureFirst ? left : left + caption.width() + gap);
        layout.captionOrigin.setX(pictureFirst ? left + picture.width() + gap : left);
        break;
    }
    default:
        break;
    }
    return layout;
}

namespace {

// One ring of a 3-D edge: its top and left side, and its bottom and right side.
struct EdgeRing {
    OleColor topLeft;
    OleColor bottomRight;
};
// The outer ring lies on the face's edge and the inner one a pixel inside it; either may be
// absent.
struct Edge {
    std::optional<EdgeRing> outer;
    std::optional<EdgeRing> inner;
};

constexpr EdgeRing raisedOuter{SystemColor::ThreeDLight, SystemColor::ThreeDDarkShadow};
constexpr EdgeRing softRaisedOuter{SystemColor::ThreeDHighlight, SystemColor::ThreeDDarkShadow};
constexpr EdgeRing softSunkenOuter{SystemColor::ThreeDDarkShadow, SystemColor::ThreeDHighlight};
constexpr EdgeRing sunkenOuter{SystemColor::ButtonShadow, SystemColor::ThreeDHighlight};
constexpr EdgeRing raisedInner{SystemColor::ThreeDHighlight, SystemColor::ButtonShadow};
constexpr EdgeRing sunkenInner{SystemColor::ThreeDDarkShadow, SystemColor::ThreeDLight};

// The edge drawn in the normal and the disabled look for each border style.
std::optional<Edge> borderStyleEdge(int style) {
    // Border styles other than these three draw no edge: a flat face.
    switch (style) {
    case XDWButton::Etched:
        return Edge{sunkenOuter, raisedInner};
    case XDWButton::Bump:
        return Edge{raisedOuter, sunkenInner};
    case XDWButton::SoftRaised:
        return Edge{softRaisedOuter, std::nullopt};
    default:
        return std::nullopt;
    }
}

// The bottom and right sides run the full length, so they own the two far corners.
void paintRing(QPainter& painter, const QRect& box, const EdgeRing& ring, const QPalette& palette) {
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QColor topLeft = translateOleColor(ring.topLeft, palette);
    const QColor bottomRight = translateOleColor(ring.bottomRight, palette);
    // The top and left sides stop a pixel short: on a 10 by 5 box at the origin the top row covers
    // x 0 to 8 and the right column x 9, y 0 to 4.
    painter.fillRect(QRect(box.left(), box.top(), box.width() - 1, 1), topLeft);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height() - 1), topLeft);
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), bottomRight);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), bottomRight);
}

void paintEdge(QPainter& painter, const QRect& face, const std::optional<Edge>& edge,
               const QPalette& palette) {
    if (!edge)
        return;
    if (edge->outer)
        paintRing(painter, face, *edge->outer, palette);
    if (edge->inner)
        paintRing(painter, face.adjusted(1, 1, -1, -1), *edge->inner, palette);
}

} // namespace

XDWButton::XDWButton(QWidget* parent) : QAbstractButton(parent) {
    installControlsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // click() in release() makes QAbstractButton emit clicked, forwarded here as Click.
    connect(this, &QAbstractButton::clicked, this, &XDWButton::Click);
    // A button whose caption was never given shows its own name, as a new button on a form.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        // The caption follows a new name only while it still equals the name it last took.
        if (text() == m_captionFromName)
            setText(name);
        m_captionFromName = name;
    });
}

void XDWButton::changed(const char* property) {
    update();
    emit PropertyChanged(QString::fromLatin1(property));
}

void XDWButton::setCaption(const QString& caption) {
    setText(caption);
    changed("Caption");
}

void XDWButton::setShowFocus(bool show) {
    m_showFocus = show;
    // Turning it off also drops a focus mark already shown; turning it on waits for the next
    // focus-in.
    if (!show)
        m_focusShown = false;
    changed("ShowFocus");
}

void XDWButton::setTextColor(uint color) {
    m_textColor = color;
    changed("TextColor");
}

void XDWButton::setHoverColor(uint color) {
    m_hoverColor = color;
    changed("HoverColor");
}

void XDWButton::setBackColor(uint color) {
    m_backColor = color;
    changed("BackColor");
}

void XDWButton::setButtonBorderStyle(int style) {
    m_borderStyle = style;
    changed("ButtonBorderStyle");
}

void XDWButton::setButtonPicture(const QPixmap& picture) {
    m_picture = picture;
    // A new picture changes sizeHint, so layouts are told.
    updateGeometry();
    changed("ButtonPicture");
}

void XDWButton::setPictureMaskColor(uint color) {
    m_pictureMaskColor = color;
    changed("PictureMaskColor");
}

void XDWButton::setPictureOrientation(int orientation) {
    m_pictureOrientation = orientation;
    updateGeometry();
    changed("PictureOrientation");
}

XDWButton::Look XDWButton::look() const {
    // Disabled wins over pressed, pressed over hover; a press comes from this class's own tracking
    // or QAbstractButton's down state.
    if (!isEnabled())
        return Look::Disabled;
    if (m_pressed || isDown())
        return Look::Pressed;
    return m_hover ? Look::Hover : Look::Normal;
}

QSize XDWButton::captionSize() const {
    // An empty caption takes no space, which also removes the gap in layOutButton and sizeHint.
    if (text().isEmpty())
        return {0, 0};
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

QSize XDWButton::pictureSize() const {
    if (m_picture.isNull())
        return {0, 0};
    return m_picture.deviceIndependentSize().toSize();
}

// Laid out when asked rather than on each change: the caption can also change through
// QAbstractButton::setText, which tells no one.
void XDWButton::layOut() const {
    // The previous origins go in so an unknown orientation keeps them.
    m_layout = layOutButton(size(), captionSize(), pictureSize(), m_pictureOrientation, m_layout);
}

QRect XDWButton::captionRect() const {
    layOut();
    return {m_layout.captionOrigin, captionSize()};
}

QRect XDWButton::pictureRect() const {
    layOut();
    return {m_layout.pictureOrigin, pictureSize()};
}

QSize XDWButton::sizeHint() const {
    const QSize caption = captionSize(), picture = pictureSize();
    const int gap = caption.width() > 0 && picture.width() > 0 ? 5 : 0;
    const bool sideBySide = m_pictureOrientation == PictureLeftOfCaption ||
                            m_pictureOrientation == CaptionLeftOfPicture;
    const QSize content = sideBySide ? QSize(caption.width() + gap + picture.width(),
                                             qMax(caption.height(), picture.height()))
                                     : QSize(qMax(caption.width(), picture.width()),
                                             caption.height() + gap + picture.height());
    // At least one "X" in each direction, plus 16 and 10 pixels of margin; e.g. a 40 by 13 caption
    // with no picture hints 56 by 23.
    return content.expandedTo(fontMetrics().size(0, QStringLiteral("X"))) + QSize(16, 10);
}

QColor XDWButton::color(OleColor color) const {
    return translateOleColor(color, palette());
}

void XDWButton::paintEvent(QPaintEvent*) {
    // Refreshed first: the drawing below reads m_layout directly.
    layOut();
    QPainter painter(this);
    const QRect face = rect();
    painter.fillRect(face, color(m_backColor));
    painter.setFont(font());
    const QPoint origin = m_layout.captionOrigin;
    const QPoint shifted = origin + QPoint(1, 1);
    switch (look()) {
    case Look::Pressed:
        // A press sinks the face whatever the border style and moves the caption a pixel right and
        // down, in the hover colour.
        paintEdge(painter, face, Edge{softSunkenOuter, std::nullopt}, palette());
        paintCaption(painter, m_hoverColor, shifted);
        break;
    case Look::Hover:
        paintEdge(painter, face, Edge{softRaisedOuter, std::nullopt}, palette());
        paintCaption(painter, m_hoverColor, origin);
        break;
    case Look::Normal:
        paintEdge(painter, face, borderStyleEdge(m_borderStyle), palette());
        paintCaption(painter, m_textColor, origin);
        break;
    case Look::Disabled:
        paintEdge(painter, face, borderStyleEdge(m_borderStyle), palette());
        // The disabled caption is engraved: a highlight copy a pixel down and right, the shadow
        // copy over it at the origin.
        paintCaption(painter, SystemColor::ThreeDHighlight, shifted);
        paintCaption(painter, SystemColor::ButtonShadow, origin);
        break;
    }
    // Focus dots come before the picture, so the picture covers them where they meet.
    if (isEnabled() && m_focusShown)
        paintFocusRect(painter);
    paintPicture(painter);
}

void XDWButton::paintCaption(QPainter& painter, OleColor textColor, QPoint origin) const {
    if (text().isEmpty())
        return;
    painter.setPen(color(textColor));
    painter.drawText(QPoint(origin.x(), origin.y() + fontMetrics().ascent()), text());
}

void XDWButton::paintPicture(QPainter& painter) const {
    if (pictureSize().width() <= 0)
        return;
    // The key colour is translated through this widget's palette and applied on every paint.
    const QImage picture = transparentPicture(m_picture, color(m_pictureMaskColor));
    const QPoint origin = m_layout.pictureOrigin;
    switch (look()) {
    case Look::Disabled:
        painter.drawImage(origin + QPoint(1, 1),
                          darkSilhouette(picture, color(SystemColor::ThreeDHighlight)));
        painter.drawImage(origin, darkSilhouette(picture, color(SystemColor::ButtonShadow)));
        break;
    case Look::Pressed:
        painter.drawImage(origin + QPoint(1, 1), picture);
        break;
    default:
        painter.drawImage(origin, picture);
        break;
    }
}

// Every other pixel of the ring 3 pixels inside the face, in the inverse of the face colour,
// as an inverting dotted focus rectangle looks on the plain face.
void XDWButton::paintFocusRect(QPainter& painter) const {
    const QRect ring = rect().adjusted(3, 3, -3, -3);
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    const QColor face = color(m_backColor);
    // E.g. a face of 212, 208, 200 gives dots of 43, 47, 55.
    painter.setPen(QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
    auto dot = [&](int x, int y) {
        // The parity of x + y makes a checkerboard, so the dots keep alternating round the
        // corners.
        if ((x + y) % 2 == 0)
            painter.drawPoint(x, y);
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        dot(x, ring.top());
        dot(x, ring.bottom());
    }
    // The top and bottom rows are already done; the sides take only the rows between.
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        dot(ring.left(), y);
        dot(ring.right(), y);
    }
}

void XDWButton::press() {
    m_pressed = true;
    update();
}

void XDWButton::release() {
    // A release with no press marked, e.g. after the pointer dragged out and cleared it, clicks
    // nothing.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (!wasPressed)
        return;
    // The normal look stays until the pointer moves again, even over the control.
    m_hover = false;
    emit MouseLeave();
    click();
}

// The edges count as inside. A move across the edge with a button held takes the press along:
// leaving drops it, coming back restores it.
void XDWButton::pointerAt(QPoint position, bool buttonHeld) {
    // Both bounds are inclusive, so x = width() still counts as inside.
    const bool inside = position.x() >= 0 && position.x() <= width() && position.y() >= 0 &&
                        position.y() <= height();
    // Only a crossing changes anything, so moves within one side cost no repaint.
    if (inside == m_hover)
        return;
    // Crossing with a button held marks a press; leaving then clears it just below, so only an
    // entry keeps it.
    if (buttonHeld)
        m_pressed = true;
    m_hover = inside;
    if (!inside)
        m_pressed = false;
    update();
    if (m_hover)
        emit MouseEnter();
    else
        emit MouseLeave();
}

void XDWButton::mousePressEvent(QMouseEvent*) {
    press();
}

// The second press of a double-click presses again, so its release clicks once more.
void XDWButton::mouseDoubleClickEvent(QMouseEvent*) {
    press();
}

void XDWButton::mouseReleaseEvent(QMouseEvent*) {
    release();
}

void XDWButton::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position().toPoint(), event->buttons() != Qt::NoButton);
}

void XDWButton::enterEvent(QEnterEvent* event) {
    // A disabled button ignores entering and leaving, so its hover state stays.
    if (isEnabled())
        pointerAt(event->position().toPoint(), event->buttons() != Qt::NoButton);
}

void XDWButton::leaveEvent(QEvent*) {
    if (isEnabled())
        pointerAt(QPoint(-1, -1), false);
}

void XDWButton::keyPressEvent(QKeyEvent* event) {
    // Other keys go to QWidget's handler, not QAbstractButton's, so only Space works the button
    // here.
    if (event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeated presses are ignored: the press is marked once.
    if (!event->isAutoRepeat())
        press();
}

// Held keys repeat as release and press pairs here; only the real release counts.
void XDWButton::keyReleaseEvent(QKeyEvent* event) {
    // A release with no press marked, or a repeat, passes on.
    if (event->isAutoRepeat() || !m_pressed) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    release();
}

void XDWButton::focusInEvent(QFocusEvent* event) {
    if (m_showFocus) {
        m_focusShown = true;
        update();
    }
    QAbstractButton::focusInEvent(event);
}

void XDWButton::focusOutEvent(QFocusEvent* event) {
    if (m_showFocus) {
        m_focusShown = false;
        update();
    }
    QAbstractButton::focusOutEvent(event);
}

void XDWButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The font sizes the caption, and so the size hint.
        updateGeometry();
        changed("Font");
    } else if (event->type() == QEvent::EnabledChange) {
        changed("Enabled");
    }
    QAbstractButton::changeEvent(event);
}

// The caption is drawn as written: an "&" in it is a character, not a keyboard mnemonic.
bool XDWButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        const QKeySequence mnemonic = QKeySequence::mnemonic(text());
        // A mnemonic formed from an "&" in the caption is consumed here, so pressing it does
        // nothing; other shortcuts reach QAbstractButton.
        if (!mnemonic.isEmpty() && shortcut->key() == mnemonic)
            return true;
    }
    return QAbstractButton::event(event);
}

} // namespace fp::controls
