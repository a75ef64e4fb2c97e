#pragma once

#include "controls/OleColor.h"

#include <QAbstractButton>
#include <QPixmap>

namespace fp::controls {

// Where the caption and the picture go on the face.
struct ButtonLayout {
    QPoint captionOrigin;
    QPoint pictureOrigin;
    friend bool operator==(const ButtonLayout&, const ButtonLayout&) = default;
};

// Centres caption and picture on a face of `face` pixels, stacked (orientations 0 and 1) or
// side by side (2 and 3) with 5 pixels between them when both have width. Halvings truncate
// toward zero. An unknown orientation keeps the `previous` positions.
ButtonLayout layOutButton(QSize face, QSize caption, QSize picture, int orientation,
                          const ButtonLayout& previous);

// The program's flat push button: a face in its back colour that takes a raised edge and the
// hover colour under the pointer, a sunken edge while held, and an engraved caption when
// disabled. `Click` (and `clicked()`) follow the release of any mouse button, or of any key
// after a space press, that ends a press over the control.
class XDWButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool ShowFocus READ showFocus WRITE setShowFocus)
    Q_PROPERTY(uint TextColor READ textColor WRITE setTextColor)
    Q_PROPERTY(uint HoverColor READ hoverColor WRITE setHoverColor)
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(int ButtonBorderStyle READ buttonBorderStyle WRITE setButtonBorderStyle)
    Q_PROPERTY(QPixmap ButtonPicture READ buttonPicture WRITE setButtonPicture STORED true)
    Q_PROPERTY(uint PictureMaskColor READ pictureMaskColor WRITE setPictureMaskColor)
    Q_PROPERTY(int PictureOrientation READ pictureOrientation WRITE setPictureOrientation)

public:
    enum BorderStyle : int { NoBorder = 0, Etched = 1, Bump = 2, SoftRaised = 3 };
    enum PictureOrientation : int {
        PictureAboveCaption = 0,
        CaptionAbovePicture = 1,
        PictureLeftOfCaption = 2,
        CaptionLeftOfPicture = 3,
    };
    enum class Look { Normal, Hover, Pressed, Disabled };

    explicit XDWButton(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    bool showFocus() const { return m_showFocus; }
    void setShowFocus(bool show);
    uint textColor() const { return m_textColor; }
    void setTextColor(uint color);
    uint hoverColor() const { return m_hoverColor; }
    void setHoverColor(uint color);
    uint backColor() const { return m_backColor; }
    void setBackColor(uint color);
    int buttonBorderStyle() const { return m_borderStyle; }
    void setButtonBorderStyle(int style);
    QPixmap buttonPicture() const { return m_picture; }
    void setButtonPicture(const QPixmap& picture);
    uint pictureMaskColor() const { return m_pictureMaskColor; }
    void setPictureMaskColor(uint color);
    int pictureOrientation() const { return m_pictureOrientation; }
    void setPictureOrientation(int orientation);

    // The look the next paint shows, and whether it draws the focus rectangle.
    Look look() const;
    bool focusShown() const { return m_focusShown; }
    // Caption and picture as laid out for the current size, caption, font and picture.
    QRect captionRect() const;
    QRect pictureRect() const;

    QSize sizeHint() const override;

signals:
    void Click();
    void MouseEnter();
    void MouseLeave();
    // Reports each property write by name, so that a host can note the form as changed.
    void PropertyChanged(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void press();
    void release();
    void pointerAt(QPoint position, bool buttonHeld);
    void layOut() const;
    QSize captionSize() const;
    QSize pictureSize() const;
    void changed(const char* property);
    void paintCaption(QPainter& painter, OleColor color, QPoint origin) const;
    void paintPicture(QPainter& painter) const;
    void paintFocusRect(QPainter& painter) const;
    QColor color(OleColor color) const;

    bool m_hover = false;
    bool m_pressed = false;
    bool m_focusShown = false;
    bool m_showFocus = false;
    OleColor m_textColor = SystemColor::ButtonText;
    OleColor m_hoverColor = SystemColor::Highlight;
    OleColor m_backColor = SystemColor::ButtonFace;
    int m_borderStyle = NoBorder;
    QPixmap m_picture;
    OleColor m_pictureMaskColor = oleRgb(255, 0, 0);
    int m_pictureOrientation = PictureAboveCaption;
    QString m_captionFromName;
    mutable ButtonLayout m_layout;
};

} // namespace fp::controls
