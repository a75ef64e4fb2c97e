/*
 * Checks the helper that later tests answer modal dialogs with. ModalAnswers holds a queue of
 * clicks or key presses, each optionally tied to the object name of the dialog it expects, and
 * answers modal dialogs in the order they open. Each misuse case wraps its work in
 * EXPECT_NONFATAL_FAILURE, so the helper's own failure text becomes the assertion. That case
 * covers a wrong dialog, a missing button, a leftover answer, a dialog that stays open and a
 * dialog nobody queued. The dialog is still closed, so the modal call returns. seen() keeps every
 * dialog met, and its text() reads a named label.
 */
#include "DialogForms.h"

#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"

#include <QPushButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace fp {
namespace {

using namespace std::chrono_literals;

// The helper that later tests answer dialogs with must fail loudly, never hang.
class ModalDialogTest : public test::ProgramFixture {};

// With nothing on screen, each wait must return null once its 30 ms are up, rather than blocking.
TEST_F(ModalDialogTest, WaitingWithoutADialogEndsAtTheDeadline) {
    EXPECT_EQ(test::waitForActiveModal(30ms), nullptr);
    EXPECT_EQ(test::waitForTopLevel(QStringLiteral("frmNowhere"), 30ms), nullptr);
}

// The queued answer names frmQuestion but frmDone opens: the mismatch is reported, the dialog is
// still recorded in seen() and closed, so showMessage returns and the size check runs.
TEST_F(ModalDialogTest, ADialogOtherThanTheNamedOneFailsAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
            ui::frmDone::showMessage(QStringLiteral("Unexpected"));
            EXPECT_EQ(answers.seen().size(), 1);
        },
        "expected dialog frmQuestion, got frmDone");
}

// cmdMaybe does not exist on the question dialog, so no click happens; the dialog is closed anyway
// and ask returns.
TEST_F(ModalDialogTest, AMissingButtonFailsAndTheDialogIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers(QStringLiteral("cmdMaybe"));
            ui::frmQuestion::ask(QStringLiteral("Sure?"));
        },
        "no visible, enabled button cmdMaybe");
}

// Two answers meet one dialog; the unused answer is reported when answers is destroyed at the end
// of the block, still inside the failure check.
TEST_F(ModalDialogTest, AnAnswerWithoutItsDialogFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers(QStringLiteral("cmdOK"));
            answers.then(QStringLiteral("cmdOK"));
            ui::frmDone::showMessage(QStringLiteral("Only one"));
        },
        "no dialog appeared to answer with a click on cmdOK");
}

// The queue is consumed front to back: the first ask gets cmdNo, the message gets cmdOK, the
// second ask gets cmdYes.
TEST_F(ModalDialogTest, DialogsAreAnsweredInTheOrderTheyAppear) {
    test::ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"))
        .then(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
    const int first = ui::frmQuestion::ask(QStringLiteral("First?"));
    ui::frmDone::showMessage(QStringLiteral("Between"));
    const int second = ui::frmQuestion::ask(QStringLiteral("Second?"));
    // These are the values ask returns for cmdNo and cmdYes, showing that each click reached its
    // own dialog.
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 6);
    // ASSERT stops the test before seen() is indexed when fewer answers were used than queued.
    ASSERT_TRUE(answers.finished());
    // seen() keeps each dialog's label text after it has closed, in the order the dialogs
    // appeared.
    EXPECT_EQ(answers.seen()[0].text(QStringLiteral("lblQuestion")), QStringLiteral("First?"));
    EXPECT_EQ(answers.seen()[1].text(QStringLiteral("lblDone")), QStringLiteral("Between"));
    EXPECT_EQ(answers.seen()[2].text(QStringLiteral("lblQuestion")), QStringLiteral("Second?"));
}

// frmDone ignores Escape, so once the 100 ms limit passes the helper reports the key by name and
// closes the dialog itself.
TEST_F(ModalDialogTest, ADialogThatStaysOpenAfterItsAnswerFailsAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers;
            answers.thenType(Qt::Key_Escape).within(std::chrono::milliseconds(100));
            ui::frmDone::showMessage(QStringLiteral("Escape does not close me"));
        },
        "stayed open after key Esc");
}

// One answer, two dialogs: the second finds the queue empty, is reported by object name, still
// counted in seen(), and closed.
TEST_F(ModalDialogTest, ADialogBeyondTheAnswersFailsAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers(QStringLiteral("cmdOK"));
            ui::frmDone::showMessage(QStringLiteral("Answered"));
            ui::frmInfo::showMessage(QStringLiteral("Not expected"));
            EXPECT_EQ(answers.seen().size(), 2);
        },
        "unexpected dialog frmInfo");
}

// The failure text carries the dialog's object name and each label's name and text, so the log
// alone identifies the dialog.
TEST_F(ModalDialogTest, ADialogNobodyExpectedFailsAtOnceWithItsText) {
    // No answers at all: the watch that every window test runs under closes it.
    EXPECT_NONFATAL_FAILURE(ui::frmDone::showMessage(QStringLiteral("Nobody waits for me")),
                            "unexpected dialog frmDone lblDone=\"Nobody waits for me\"");
    // Answers created but none added yet: watched from the start as well.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ModalAnswers answers;
            ui::frmInfo::showMessage(QStringLiteral("Too early"));
        },
        "unexpected dialog frmInfo lblInfo=\"Too early\"");
}

// cmdMore opens a nested modal dialog while first.exec() is still running, so the queue
// interleaves: outer cmdMore, nested cmdOK, then outer cmdClose.
TEST_F(ModalDialogTest, AButtonThatOpensASecondDialogIsAnsweredToo) {
    QDialog first;
    first.setObjectName(QStringLiteral("frmFirst"));
    QPushButton more(QStringLiteral("More"), &first);
    more.setObjectName(QStringLiteral("cmdMore"));
    QPushButton close(QStringLiteral("Close"), &first);
    close.setObjectName(QStringLiteral("cmdClose"));
    // Moves the second button off the first one, which also sits at the origin.
    close.move(0, 40);
    QObject::connect(&more, &QPushButton::clicked,
                     [&] { ui::frmDone::showMessage(QStringLiteral("Second"), {}, &first); });
    // accept ends the outer exec with Accepted, which is checked below.
    QObject::connect(&close, &QPushButton::clicked, &first, &QDialog::accept);

    test::ModalAnswers answers(QStringLiteral("cmdMore"), QStringLiteral("frmFirst"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"))
        .then(QStringLiteral("cmdClose"), QStringLiteral("frmFirst"));
    EXPECT_EQ(first.exec(), QDialog::Accepted);
    ASSERT_TRUE(answers.finished());
    // Index 1 is the nested dialog, answered between the two clicks on frmFirst.
    EXPECT_EQ(answers.seen().at(1).text(QStringLiteral("lblDone")), QStringLiteral("Second"));
}

} // namespace
} // namespace fp
