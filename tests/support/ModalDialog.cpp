/*
 * Lets widget tests drive modal dialogs by polling the event loop instead of sleeping. Each
 * ModalAnswers, and one watcher for the whole program, runs a timer every pollMilliseconds that
 * looks at the active modal widget from whatever loop is running, the dialog's own exec()
 * included. ModalAnswers uses up its steps in order: it records each dialog with seeDialog and
 * posts the step's click or key as a fresh event. The watcher hides any modal dialog while the
 * shared dialogHandlers count is zero. The wait helpers all go through spinUntil.
 */
#include "support/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace fp::test {

namespace {

constexpr int pollMilliseconds = 10;

// Runs the event loop for a short while: events are handled as they come, nothing sleeps.
void spinEventLoop() {
    QEventLoop loop;
    // The timer is owned by the loop, so quit ends exec() after one period even when no event
    // comes, and the caller checks its condition again.
    QTimer::singleShot(pollMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class Condition> bool spinUntil(Condition condition, std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    // The condition is tested before the deadline, so a condition that holds already, or comes
    // true during the last spin, still yields true.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        spinEventLoop();
    }
    return true;
}

QWidget* visibleTopLevel(const QString& objectName) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == objectName && window->isVisible())
            return window;
    return nullptr;
}

// A label shows text: a QLabel, or a custom label with a caption (not a button).
bool captionOf(const QWidget* widget, QString* text) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        *text = label->text();
        return true;
    }
    // Buttons are ruled out before the property lookup, so a button that carries a Caption
    // property is never taken for a label.
    if (qobject_cast<const QAbstractButton*>(widget))
        return false;
    const QVariant caption = widget->property("Caption");
    if (!caption.isValid())
        return false;
    *text = caption.toString();
    return true;
}

std::string nameOf(const QWidget* window) {
    return window ? window->objectName().toStdString() : std::string("no window");
}

// How many ModalAnswers and DialogsHandledByTest scopes live: while any does, the watcher of
// unexpected dialogs stands back.
int& dialogHandlers() {
    // A count rather than a flag, so nested scopes and several ModalAnswers can live at once; the
    // watcher acts again only when the last of them is gone.
    static int handlers = 0;
    return handlers;
}

QWidget* shownModal() {
    QWidget* dialog = QApplication::activeModalWidget();
    // A modal widget that is no longer visible counts as no dialog.
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

std::string describeDialog(const QWidget* window) {
    if (!window)
        return "no window";
    std::string text = nameOf(window);
    const SeenDialog seen = seeDialog(window);
    // The labels come from a QMap, so they are listed in objectName order; labels with empty text
    // are left out.
    for (auto it = seen.labels.cbegin(); it != seen.labels.cend(); ++it)
        if (!it.value().isEmpty())
            text += " " + it.key().toStdString() + "=\"" + it.value().toStdString() + "\"";
    return text;
}

DialogsHandledByTest::DialogsHandledByTest() {
    ++dialogHandlers();
}

DialogsHandledByTest::~DialogsHandledByTest() {
    --dialogHandlers();
}

namespace {

// Polls from every event loop the program under test runs, modal ones included.
class UnexpectedDialogWatcher final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        // The timer is made once, on the first test, with the application as its parent; each test
        // restarts it and each test's end stops it, so nothing polls between tests.
        if (!m_timer) {
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setInterval(pollMilliseconds);
            QObject::connect(m_timer, &QTimer::timeout, [] { closeUnexpectedDialog(); });
        }
        m_timer->start();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (m_timer)
            m_timer->stop();
    }

private:
    static void closeUnexpectedDialog() {
        if (dialogHandlers() > 0)
            return;
        if (QWidget* dialog = shownModal()) {
            ADD_FAILURE() << "unexpected dialog " << describeDialog(dialog);
            // Hiding the dialog ends its modal loop, so the code under test returns from exec()
            // and the test runs on, already failed.
            dialog->hide();
        }
    }

    QTimer* m_timer = nullptr;
};

} // namespace

void installUnexpectedDialogWatcher() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedDialogWatcher);
}

QWidget* waitForActiveModal(std::chrono::milliseconds wait) {
    QWidget* found = nullptr;
    // found keeps the result of the last check, so it is null exactly when the wait ran out.
    spinUntil([&] { return (found = QApplication::activeModalWidget()) != nullptr; }, wait);
    return found;
}

QWidget* waitForTopLevel(const QString& objectName, std::chrono::milliseconds wait) {
    QWidget* found = nullptr;
    spinUntil([&] { return (found = visibleTopLevel(objectName)) != nullptr; }, wait);
    return found;
}

bool waitUntilClosed(QWidget* window, std::chrono::milliseconds wait) {
    // The QPointer becomes null if the window is destroyed during the wait, so a deleted window
    // counts as closed and is never touched.
    const QPointer<QWidget> guard(window);
    return spinUntil([&] { return !guard || !guard->isVisible(); }, wait);
}

QString labelText(const QWidget* window, const QString& labelName) {
    const auto* widget = window ? window->findChild<const QWidget*>(labelName) : nullptr;
    QString text;
    if (!widget || !captionOf(widget, &text))
        return {};
    return text;
}

bool clickButton(QWidget* window, const QString& buttonName) {
    auto* button = window ? window->findChild<QAbstractButton*>(buttonName) : nullptr;
    // A hidden or disabled button counts as missing, since a user could not click it; failing here
    // puts both the button name and the window name in the message.
    if (!button || !button->isVisible() || !button->isEnabled()) {
        ADD_FAILURE() << "no visible, enabled button " << buttonName.toStdString() << " in "
                      << nameOf(window);
        return false;
    }
    button->click();
    return true;
}

void typeKey(QWidget* window, Qt::Key key, const QString& focusName) {
    if (!focusName.isEmpty()) {
        // Unlike clickButton, this needs a non-null window.
        auto* control = window->findChild<QWidget*>(focusName);
        if (!control) {
            ADD_FAILURE() << "no control " << focusName.toStdString() << " in " << nameOf(window);
            return;
        }
        control->setFocus();
    }
    QWidget* focused = window->focusWidget();
    QTest::keyClick(focused ? focused : window, key);
}

SeenDialog seeDialog(const QWidget* window) {
    SeenDialog seen{window->objectName(), {}};
    for (const QWidget* child : window->findChildren<const QWidget*>()) {
        QString text;
        if (!child->objectName().isEmpty() && captionOf(child, &text))
            seen.labels.insert(child->objectName(), text);
    }
    return seen;
}

std::string ModalAnswers::Step::describe() const {
    // Key_unknown is the default a Step holds, so a step without a key is a click.
    if (key == Qt::Key_unknown)
        return "a click on " + buttonName.toStdString();
    return "key " + QKeySequence(key).toString().toStdString() +
           (focusName.isEmpty() ? std::string() : " on " + focusName.toStdString());
}

ModalAnswers::ModalAnswers() {
    // The count rises on construction, so the watcher stands back even before the first step is
    // added.
    ++dialogHandlers();
    m_timer.setInterval(pollMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    // Watching starts at once: a dialog before any answer is added is unexpected too.
    restartDeadline();
    m_timer.start();
}

ModalAnswers::ModalAnswers(QString buttonName, QString dialogName) : ModalAnswers() {
    then(std::move(buttonName), std::move(dialogName));
}

ModalAnswers::~ModalAnswers() {
    --dialogHandlers();
    m_timer.stop();
    // Steps from m_next onward never met a dialog; each one is reported, so the failure names
    // every answer that went unused.
    for (qsizetype step = m_next; step < m_steps.size(); ++step)
        ADD_FAILURE() << "no dialog appeared to answer with " << m_steps[step].describe();
}

ModalAnswers& ModalAnswers::then(QString buttonName, QString dialogName) {
    Step step;
    step.buttonName = std::move(buttonName);
    step.dialogName = std::move(dialogName);
    return add(std::move(step));
}

ModalAnswers& ModalAnswers::thenType(Qt::Key key, QString focusName, QString dialogName) {
    Step step;
    step.key = key;
    step.focusName = std::move(focusName);
    step.dialogName = std::move(dialogName);
    return add(std::move(step));
}

ModalAnswers& ModalAnswers::inspecting(Inspection inspect) {
    if (!m_steps.isEmpty())
        m_steps.last().inspect = std::move(inspect);
    return *this;
}

ModalAnswers& ModalAnswers::add(Step step) {
    // When all earlier steps are used up, the deadline restarts, so the new step gets a full wait
    // instead of what was left of an old one. While steps are still pending, the running deadline
    // stands.
    if (m_next >= m_steps.size())
        restartDeadline();
    m_steps.append(std::move(step));
    return *this;
}

ModalAnswers& ModalAnswers::within(std::chrono::milliseconds wait) {
    m_wait = wait;
    restartDeadline();
    return *this;
}

void ModalAnswers::restartDeadline() {
    m_deadline = std::chrono::steady_clock::now() + m_wait;
}

bool ModalAnswers::deadlinePassed() const {
    return std::chrono::steady_clock::now() >= m_deadline;
}

void ModalAnswers::poll() {
    QWidget* dialog = shownModal();
    // First the dialog answered last must close, unless its answer opened another one.
    if (m_answered && m_answered->isVisible() && dialog == m_answered) {
        if (!deadlinePassed())
            return;
        ADD_FAILURE() << "dialog " << describeDialog(m_answered) << " stayed open after "
                      << m_lastAnswer;
        m_answered->hide();
        m_answered = nullptr;
        restartDeadline();
        return;
    }
    // Reached once the answered dialog is closed or covered, so it stops being tracked.
    m_answered = nullptr;

    const bool shown = dialog != nullptr;
    if (m_next >= m_steps.size()) {
        // No answer left: a further dialog would keep the code under test waiting for ever.
        if (shown) {
            ADD_FAILURE() << "unexpected dialog " << describeDialog(dialog)
                          << ": no answer left for it";
            m_seen.append(seeDialog(dialog));
            dialog->hide();
        }
        return;
    }
    if (shown) {
        // m_next moves on before answering, so a step whose dialog is the wrong one is still used
        // up. Example: with two steps and the first dialog shown, m_next goes from 0 to 1, and the
        // second dialog must come within m_wait of now.
        const Step step = m_steps[m_next++];
        answer(dialog, step);
        restartDeadline();
        return;
    }
    if (!deadlinePassed())
        return;
    ADD_FAILURE() << "no modal dialog within " << m_wait.count() << " ms to answer with "
                  << m_steps[m_next].describe();
    // A step whose dialog never came is skipped so that later steps can still match, and the next
    // step gets a fresh deadline.
    ++m_next;
    restartDeadline();
}

void ModalAnswers::answer(QWidget* dialog, const Step& step) {
    // The dialog is recorded before the name check, so seen() also holds a dialog that did not
    // match its step.
    m_seen.append(seeDialog(dialog));
    m_answered = dialog;
    m_lastAnswer = step.describe();
    if (!step.dialogName.isEmpty() && dialog->objectName() != step.dialogName) {
        ADD_FAILURE() << "expected dialog " << step.dialogName.toStdString() << ", got "
                      << describeDialog(dialog);
        dialog->hide();
        return;
    }
    if (step.inspect)
        step.inspect(dialog);
    // The inspection may have closed the dialog itself; then there is nothing left to answer.
    if (!dialog->isVisible())
        return;
    post(dialog, step);
}

// The answer comes as a fresh event, not from inside this poll: a handler that opens another
// modal dialog then runs in an event loop in which polling goes on.
void ModalAnswers::post(QWidget* dialog, const Step& step) {
    const QPointer<QWidget> target(dialog);
    // A zero delay queues the call behind the current event. With the dialog as its context, the
    // call is dropped if the dialog is deleted first; the guard also covers a dialog that was
    // hidden in the meantime.
    QTimer::singleShot(0, dialog, [target, step] {
        if (!target || !target->isVisible())
            return;
        if (step.key != Qt::Key_unknown)
            typeKey(target, step.key, step.focusName);
        else if (!clickButton(target, step.buttonName))
            target->hide();
    });
}

} // namespace fp::test
