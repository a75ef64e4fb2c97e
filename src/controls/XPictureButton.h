#pragma once

#include <QLabel>

namespace fp::controls {

// A picture that acts as a button: a click, or Enter or Space while it has the focus, raises
// `clicked` once. It takes the focus with Tab and shows it with a dotted frame; assistive
// technology sees a push button named by its accessible name, with a press action.
class XPictureButton : public QLabel {
    Q_OBJECT
public:
    explicit XPictureButton(QWidget* parent = nullptr);

public slots:
    // Does what a click does.
    void click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressedInside = false;
};

// True for the keys that press a focused control that is not a text box: Enter and Space.
bool isPressKey(const QKeyEvent& event);

// The dotted rectangle of a control that has the keyboard focus.
void paintFocusFrame(QWidget* control, QPainter& painter);

} // namespace fp::controls
