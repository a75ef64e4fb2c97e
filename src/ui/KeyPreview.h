#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace fp::ui {

// A form's key preview: the form sees each key press once, before the focused control does,
// whichever of its controls has the focus. Keys typed into a cell editor of a list belong to
// the editor and are not previewed. The handler gets the key code (13 Enter, 27 Escape, 46
// Delete, 8 Backspace, the character code of other plain keys, else 0) and returns true when
// it consumed the key.
class KeyPreview final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(int keyCode)>;

    // Watches the keys of `form` for as long as the form lives.
    KeyPreview(QWidget* form, Handler handler);
    ~KeyPreview() override;

    static int keyCode(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPropagation(const QEvent* event, const QWidget* receiver) const;
    static bool isCellEditor(const QWidget* widget);

    QWidget* m_form;
    Handler m_handler;
    // The press being delivered: a press that its receiver ignores travels on to the
    // receiver's parents as the same event, and is not previewed again.
    const QEvent* m_press = nullptr;
    const QWidget* m_lastReceiver = nullptr;
};

} // namespace fp::ui
