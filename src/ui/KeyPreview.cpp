/*
 * Gives a form first sight of each key press by filtering events for the whole application and
 * passing the handler a small key code. Qt hands a press that a child ignores on to each ancestor
 * as the same event object. m_press and m_lastReceiver remember the press in flight, so those
 * repeats pass through unseen, and a key release clears them. Presses aimed at other windows, or
 * typed into a cell editor of an item view, never reach the handler.
 */
#include "ui/KeyPreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace fp::ui {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 46;
constexpr int kKeyBackspace = 8;

} // namespace

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form), m_form(form), m_handler(std::move(handler)) {
    // The application's filter sees a key before any control's own filter or handler.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (qApp)
        qApp->removeEventFilter(this);
}

int KeyPreview::keyCode(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyEnter;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_Delete:
        return kKeyDelete;
    case Qt::Key_Backspace:
        return kKeyBackspace;
    default:
        // Qt codes of 0x80 and above (arrows, function and modifier keys) become 0. Plain keys
        // keep their code, so Qt::Key_A gives 0x41.
        return event.key() < 0x80 ? event.key() : 0;
    }
}

bool KeyPreview::isPropagation(const QEvent* event, const QWidget* receiver) const {
    // The same event object arriving at a parent of the widget that last received it is that press
    // travelling upward, not a new key.
    return event == m_press && m_lastReceiver && receiver->isAncestorOf(m_lastReceiver);
}

bool KeyPreview::isCellEditor(const QWidget* widget) {
    // Starts from the widget's parent. Any ancestor that is the viewport of a QAbstractItemView
    // marks the widget as an editor placed inside that view.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (const auto* view = qobject_cast<const QAbstractItemView*>(parent->parentWidget());
            view && view->viewport() == parent)
            return true;
    return false;
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        m_press = nullptr; // the press that it ends has been delivered
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // Presses bound for other top-level windows, such as a dialog opened over the form, are not
    // previewed.
    if (receiver->window() != m_form)
        return false;
    if (isPropagation(event, receiver)) {
        m_lastReceiver = receiver;
        return false;
    }
    m_press = event;
    m_lastReceiver = receiver;
    if (isCellEditor(receiver))
        return false;
    // The handler may run a nested event loop, whose key release resets m_press. The press is
    // recorded again afterwards, so its trip up to the parents is still recognised as a repeat.
    const bool consumed = m_handler(keyCode(*static_cast<QKeyEvent*>(event)));
    // A dialog opened by the handler saw the key's release meanwhile; this press still travels.
    m_press = event;
    m_lastReceiver = receiver;
    return consumed;
}

} // namespace fp::ui
