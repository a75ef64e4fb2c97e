#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>

namespace fp::test {

// How long a test waits for a window in real time before it gives up.
inline constexpr std::chrono::milliseconds dialogWait{5000};

// Spin the event loop (no sleeping) until the condition holds or the deadline passes.
// Each returns nullptr / false when the deadline passed first.
QWidget* waitForActiveModal(std::chrono::milliseconds wait = dialogWait);
QWidget* waitForTopLevel(const QString& objectName, std::chrono::milliseconds wait = dialogWait);
// Closed: hidden or destroyed.
bool waitUntilClosed(QWidget* window, std::chrono::milliseconds wait = dialogWait);

// The text of a window's label by objectName: a QLabel's text, or the `Caption` of a custom
// label (Label3D). A null string when the window has no such label.
QString labelText(const QWidget* window, const QString& labelName);

// Clicks a window's button by objectName as a user would. False (and the test fails) when
// the window has no such visible, enabled button.
bool clickButton(QWidget* window, const QString& buttonName);

// Types a key into a window as the keyboard does: to its focused control (the window itself
// when none has the focus), after giving the focus to the control named `focusName` when one
// is named.
void typeKey(QWidget* window, Qt::Key key, const QString& focusName = {});

// What a test saw of a dialog it answered.
struct SeenDialog {
    QString name;                  // the dialog's objectName
    QMap<QString, QString> labels; // every label's text by objectName
    QString text(const QString& label) const { return labels.value(label); }
};

// Every label of a window by objectName, as SeenDialog records them.
SeenDialog seeDialog(const QWidget* window);
// A dialog as a failure message names it: its objectName and the texts of its labels.
std::string describeDialog(const QWidget* window);

// Watches, for the whole run of a window test program, for a modal dialog that no test
// expects: one that appears while no ModalAnswers lives (and no DialogsHandledByTest scope
// is open) fails the running test with its text and is closed at once, so that the code
// under test returns from exec() and no test can hang. GuiTestMain installs it.
void installUnexpectedDialogWatcher();

// While it lives, the test answers modal dialogs itself (a box without named buttons), and
// the watcher leaves them alone.
class DialogsHandledByTest {
public:
    DialogsHandledByTest();
    ~DialogsHandledByTest();
    DialogsHandledByTest(const DialogsHandledByTest&) = delete;
    DialogsHandledByTest& operator=(const DialogsHandledByTest&) = delete;
};

// Answers modal dialogs through their real widgets while the code under test runs exec():
// step by step, in the order the dialogs appear, it waits for a new active modal widget,
// records its labels, runs the step's inspection, and clicks the step's button or types its
// key. Polls from the event loop, so create it before calling the code under test.
//
// It never lets a test hang: a step with no dialog in time (`dialogWait`), a dialog other
// than the one a step names, and a dialog still open that long after its answer each fail the
// test, and such a dialog is hidden so exec() returns; so does any further modal dialog while
// the object lives. Steps still open when the object goes fail the test too. Answers are
// posted as fresh events, so a button whose handler opens a second modal dialog is answered
// too: the second dialog is the next step.
//
//     test::ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
//     const int answer = ui::frmQuestion::ask(QStringLiteral("Sure?"));
//     EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")), "Sure?");
class ModalAnswers {
public:
    using Inspection = std::function<void(QWidget* dialog)>;

    ModalAnswers();
    explicit ModalAnswers(QString buttonName, QString dialogName = {});
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // Adds the answer to the dialog after the previous one: a click on a button...
    ModalAnswers& then(QString buttonName, QString dialogName = {});
    // ...or a key typed into it (see typeKey).
    ModalAnswers& thenType(Qt::Key key, QString focusName = {}, QString dialogName = {});
    // Sets how long each step may take (dialogWait unless set).
    ModalAnswers& within(std::chrono::milliseconds wait);
    // Runs `inspect` on the dialog of the step added last, before answering it.
    ModalAnswers& inspecting(Inspection inspect);

    const QList<SeenDialog>& seen() const { return m_seen; }
    bool finished() const {
        return m_next >= m_steps.size() && !(m_answered && m_answered->isVisible());
    }

private:
    struct Step {
        QString buttonName;
        Qt::Key key = Qt::Key_unknown;
        QString focusName;
        QString dialogName;
        Inspection inspect;
        std::string describe() const;
    };

    ModalAnswers& add(Step step);
    void poll();
    void answer(QWidget* dialog, const Step& step);
    void restartDeadline();
    bool deadlinePassed() const;

    void post(QWidget* dialog, const Step& step);

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QList<SeenDialog> m_seen;
    QPointer<QWidget> m_answered; // the dialog answered last, until it has closed
    std::string m_lastAnswer;
    QTimer m_timer;
    std::chrono::milliseconds m_wait = dialogWait;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace fp::test
