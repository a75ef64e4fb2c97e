/*
 * Drives the five message dialogs through keys, clicks, window-system close events and scripted
 * modal answers, and checks how they close, which answer they leave behind and what they write to
 * the trace log. Every test runs on a test::ProgramFixture whose SetUp clears the shared question
 * answer and whose TearDown closes any frmSupported window left open, then runs pending deferred
 * deletes, so no dialog state crosses tests. Modal dialogs are answered by a test::ModalAnswers
 * script built before the call that shows them. Its inspectors run while a dialog is shown, and
 * its steps are used in order, one per dialog.
 */
#include "DialogForms.h"

#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"
#include "ui/QuestionAnswer.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace fp {
namespace {

using test::DialogForm;

class DialogBehaviourTest : public test::ProgramFixture {
protected:
    // Clearing here is what lets AnswerOutlivesTheDialogUntilTheNextAnswer expect an empty answer
    // and number 0, whatever an earlier test left.
    void SetUp() override { ui::clearQuestionAnswer(); }
    // The one frmSupported window must not outlive a test that left it open.
    void TearDown() override {
        if (ui::frmSupported* window = ui::frmSupported::openWindow())
            window->close();
        // Running deferred deletes destroys a window closed during this test before the next one
        // starts; SupportedDomainsIsOneModelessWindow shows a closed frmSupported is gone only
        // once these events run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the sandboxed program's Trace.log as UTF-8 and splits it on CRLF; SkipEmptyParts drops
    // the empty piece a trailing CRLF would leave, so two logged lines give two entries and an
    // empty log gives an empty list.
    QStringList traced() const {
        const QString text = QString::fromUtf8(
            test::SandboxRoot::read(sandbox.program() + QStringLiteral("/Trace.log")));
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

// Escape, Space and A must each leave every dialog open, while Return and Enter must each close
// it. A fresh dialog is made per key so one key's effect cannot carry into the next check.
TEST_F(DialogBehaviourTest, EnterClosesEveryDialogAndEscapeNone) {
    for (const DialogForm& form : test::allDialogForms()) {
        SCOPED_TRACE(form.name);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space, Qt::Key_A}) {
            const auto dialog = form.make(nullptr);
            dialog->show();
            // Each key goes in twice, once by QTest::keyClick and once by test::typeKey, so
            // neither route may close the dialog.
            QTest::keyClick(dialog.get(), key);
            test::typeKey(dialog.get(), key);
            EXPECT_TRUE(dialog->isVisible()) << "closed by key " << key;
        }
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            const auto dialog = form.make(nullptr);
            dialog->show();
            test::typeKey(dialog.get(), key);
            EXPECT_FALSE(dialog->isVisible()) << "still open after key " << key;
        }
    }
}

TEST_F(DialogBehaviourTest, EscapeOnAFocusedButtonDoesNotCloseAModalDialog) {
    bool openAfterEscape = false;
    const auto typeEscape = [&](const char* button) {
        // button is copied because the outer lambda's parameter is gone by the time the dialog
        // shows and the inner lambda runs; openAfterEscape is still reached by reference.
        return [&, button](QWidget* dialog) {
            test::typeKey(dialog, Qt::Key_Escape, QString::fromLatin1(button));
            // Read right after the Escape, before the scripted click on the same button closes the
            // dialog, so it records only what Escape did.
            openAfterEscape = dialog->isVisible();
        };
    };
    {
        test::ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        answers.inspecting(typeEscape("cmdOK"));
        ui::frmDone::showMessage(QStringLiteral("Changes have been saved."));
        EXPECT_TRUE(openAfterEscape);
    }
    {
        // Reset so the true left by the first block cannot satisfy the second check.
        openAfterEscape = false;
        test::ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        answers.inspecting(typeEscape("cmdNo"));
        // The scripted cmdNo click, not the Escape, ends the question, hence answerNo.
        EXPECT_EQ(ui::frmQuestion::ask(QStringLiteral("Sure?")), ui::answerNo);
        EXPECT_TRUE(openAfterEscape);
    }
}

// Dialogs must refuse a spontaneous close event, as the window system sends, while close() called
// by the program still succeeds, so the two are told apart by the event's spontaneous flag.
TEST_F(DialogBehaviourTest, WindowSystemCannotCloseADialog) {
    for (const DialogForm& form : test::allDialogForms()) {
        SCOPED_TRACE(form.name);
        const auto dialog = form.make(nullptr);
        dialog->show();
        QCloseEvent fromWindowSystem;
        // QSpontaneKeyEvent::setSpontaneous takes any QEvent, not only key events.
        QSpontaneKeyEvent::setSpontaneous(&fromWindowSystem);
        // Delivered as the window system's events are (sendEvent would make it non-spontaneous).
        QApplication::instance()->notify(dialog.get(), &fromWindowSystem);
        // An ignored close event is what keeps Qt from closing the window.
        EXPECT_FALSE(fromWindowSystem.isAccepted());
        EXPECT_TRUE(dialog->isVisible());
        // The program itself still can.
        EXPECT_TRUE(dialog->close());
    }
}

TEST_F(DialogBehaviourTest, EnterAnswersYesEvenWhileNoHasTheFocus) {
    ui::frmQuestion dialog;
    dialog.show();
    auto* no = dialog.findChild<QWidget*>(QStringLiteral("cmdNo"));
    no->setFocus();
    // Without this the Return could reach cmdYes and the test would pass for the wrong reason.
    ASSERT_EQ(dialog.focusWidget(), no);
    // The key goes to cmdNo itself, yet the answer left is "6", the code a cmdYes click leaves in
    // YesAndNoButtonsLeaveTheirCodes.
    QTest::keyClick(no, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui::QuestionAnswer(), QStringLiteral("6"));
}

TEST_F(DialogBehaviourTest, AnswerOutlivesTheDialogUntilTheNextAnswer) {
    EXPECT_EQ(ui::QuestionAnswer(), QString());
    EXPECT_EQ(ui::questionAnswerNumber(), 0);

    test::ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
    // Three steps, used in order: click cmdNo on the first question, type Return at cmdNo on the
    // second, click cmdOK on frmDone.
    answers.thenType(Qt::Key_Return, QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"))
        .then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));

    EXPECT_EQ(
        ui::frmQuestion::ask(QStringLiteral("Are you sure you want to clear the entire list?")),
        ui::answerNo);
    EXPECT_EQ(ui::QuestionAnswer(), QStringLiteral("7"));

    // Return typed at cmdNo still answers Yes and replaces the earlier "7".
    EXPECT_EQ(ui::frmQuestion::ask(QStringLiteral("Download complete.")), ui::answerYes);
    EXPECT_EQ(ui::QuestionAnswer(), QStringLiteral("6"));

    // Showing other dialogs leaves it alone.
    ui::frmDone::showMessage(QStringLiteral("Changes have been saved."));
    // The numeric form matches the string "6" and survives showing frmDone.
    EXPECT_EQ(ui::questionAnswerNumber(), 6);
    // True only once all three scripted steps were used, so no dialog went unanswered.
    EXPECT_TRUE(answers.finished());

    ui::clearQuestionAnswer();
    EXPECT_EQ(ui::QuestionAnswer(), QString());
}

TEST_F(DialogBehaviourTest, YesAndNoButtonsLeaveTheirCodes) {
    // cmdYes comes again after cmdNo, so the last answer must replace an earlier different one
    // rather than keep the first.
    for (const auto& [button, answer] :
         {std::pair{"cmdYes", "6"}, std::pair{"cmdNo", "7"}, std::pair{"cmdYes", "6"}}) {
        SCOPED_TRACE(button);
        test::ModalAnswers answers(QString::fromLatin1(button));
        ui::frmQuestion::ask(QStringLiteral("Sure?"));
        EXPECT_TRUE(answers.finished());
        EXPECT_EQ(ui::QuestionAnswer(), QString::fromLatin1(answer));
    }
}

// The first showing asks for centred text, the second uses the default; getting left alignment the
// second time shows a showing does not inherit the previous call's alignment.
TEST_F(DialogBehaviourTest, EveryShowingStartsFromTheDesignState) {
    QList<Qt::Alignment> seen;
    const auto recordAlignment = [&](QWidget* dialog) {
        // Masking drops vertical flags such as AlignTop so only the horizontal choice is compared.
        seen.append(dialog->findChild<QLabel*>(QStringLiteral("lblDone"))->alignment() &
                    Qt::AlignHorizontal_Mask);
    };
    test::ModalAnswers answers(QStringLiteral("cmdOK"));
    // The first inspector belongs to the constructor's cmdOK step, the second to the step added by
    // then.
    answers.inspecting(recordAlignment).then(QStringLiteral("cmdOK")).inspecting(recordAlignment);
    ui::frmDone::showMessage(QStringLiteral("You must Enter An URL First."),
                             ui::MessageAlignment::Centred);
    ui::frmDone::showMessage(QStringLiteral("IP Address: 127.0.0.1"));
    EXPECT_EQ(seen, QList<Qt::Alignment>({Qt::AlignHCenter, Qt::AlignLeft}));
}

TEST_F(DialogBehaviourTest, MessagesReachTheirLabels) {
    test::ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    ui::frmInfo::showMessage(QStringLiteral("Cancelled At Users Request."));
    ui::frmDone::showMessage(QStringLiteral("Website Has Been Added!"));
    // Checked before indexing so a missing showing fails here instead of reading past the list.
    ASSERT_EQ(answers.seen().size(), 2);
    EXPECT_EQ(answers.seen()[0].text(QStringLiteral("lblInfo")),
              QStringLiteral("Cancelled At Users Request."));
    EXPECT_EQ(answers.seen()[1].text(QStringLiteral("lblDone")),
              QStringLiteral("Website Has Been Added!"));
}

// A message is drawn as the characters it holds: markup in it is not interpreted, and a
// screen reader reads the same characters.
TEST_F(DialogBehaviourTest, MessageIsShownAsTextNotMarkup) {
    const QString message = QStringLiteral("<b>www.example.com</b> & more");
    // format starts as RichText and readOut empty, so an inspector that never ran cannot pass the
    // checks below.
    Qt::TextFormat format = Qt::RichText;
    QString readOut;
    test::ModalAnswers answers(QStringLiteral("cmdOK"));
    answers.inspecting([&](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblDone"));
        ASSERT_NE(label, nullptr);
        format = label->textFormat();
        readOut = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    });
    ui::frmDone::showMessage(message);
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(format, Qt::PlainText);
    // The accessible name must hold the tags and the ampersand exactly as passed.
    EXPECT_EQ(readOut, message);
}

TEST_F(DialogBehaviourTest, ModalDialogsBlockTheRestOfTheProgram) {
    QWidget mainWindow;
    mainWindow.show();
    bool modalWhileShown = false;
    test::ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmHint"));
    answers.inspecting([&](QWidget* dialog) {
        // Read while the hint is open: it must be modal, be the application's active modal widget
        // and be parented to the window given to showHint, all at once.
        modalWhileShown = dialog->isModal() && QApplication::activeModalWidget() == dialog &&
                          dialog->parentWidget() == &mainWindow;
    });
    ui::frmHint::showHint(&mainWindow);
    EXPECT_TRUE(modalWhileShown);
}

TEST_F(DialogBehaviourTest, SupportedDomainsIsOneModelessWindow) {
    QWidget mainWindow;
    mainWindow.show();
    // Relies on TearDown having closed any window an earlier test left.
    ASSERT_EQ(ui::frmSupported::openWindow(), nullptr);

    QPointer<ui::frmSupported> first = ui::frmSupported::showModeless(&mainWindow);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // It is a top-level window found by its objectName.
    EXPECT_EQ(test::waitForTopLevel(QStringLiteral("frmSupported")), first.data());

    QPointer<ui::frmSupported> second = ui::frmSupported::showModeless(&mainWindow);
    // A second call returns the same window instead of opening another.
    EXPECT_EQ(second, first);
    int windows = 0;
    // Counts visible top-levels named frmSupported; each bool adds 0 or 1.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows += window->objectName() == QStringLiteral("frmSupported") && window->isVisible();
    EXPECT_EQ(windows, 1);

    // Closing destroys it; the next showing is a new window.
    test::clickButton(first, QStringLiteral("cmdOK"));
    // openWindow is cleared as soon as cmdOK is clicked, before the window is destroyed.
    EXPECT_EQ(ui::frmSupported::openWindow(), nullptr);
    EXPECT_TRUE(test::waitUntilClosed(first));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer becomes null only once deferred deletes run, showing that closing destroys the
    // window rather than hiding it.
    EXPECT_TRUE(first.isNull());

    QPointer<ui::frmSupported> third = ui::frmSupported::showModeless(&mainWindow);
    EXPECT_TRUE(third->isVisible());
    test::typeKey(third, Qt::Key_Return);
    EXPECT_EQ(ui::frmSupported::openWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());
}

TEST_F(DialogBehaviourTest, HintAndSupportedDomainsFollowTheProcedureConvention) {
    errorHandler.handler().setTraceExecution(true);
    {
        test::ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmHint"));
        // The first hint is answered by a click on cmdOK, the second by Return typed at the dialog
        // with no button named.
        answers.thenType(Qt::Key_Return, {}, QStringLiteral("frmHint"));
        ui::frmHint::showHint();
        ui::frmHint::showHint();
    }

    QPointer<ui::frmSupported> supported = ui::frmSupported::showModeless();
    test::clickButton(supported, QStringLiteral("cmdOK"));
    supported = ui::frmSupported::showModeless();
    test::typeKey(supported, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Each frmHint showing logs Form_Load then cmdOK_Click, even when closed by Return;
    // frmSupported logs only cmdOK_Click, for the click and for Return alike.
    EXPECT_EQ(traced(), QStringList({
                            QStringLiteral("frmHint Form_Load"),
                            QStringLiteral("frmHint cmdOK_Click"),
                            QStringLiteral("frmHint Form_Load"),
                            QStringLiteral("frmHint cmdOK_Click"),
                            QStringLiteral("frmSupported cmdOK_Click"),
                            QStringLiteral("frmSupported cmdOK_Click"),
                        }));
    // A stack pointer of 0 means every entry the traced procedures made was undone, and no error
    // was reported on the way.
    EXPECT_EQ(errorHandler.handler().stackPointer(), 0);
    EXPECT_EQ(errorReports(), 0);
}

// With tracing on, frmDone, frmInfo and frmQuestion must write nothing to the trace log; the
// question is closed by Return.
TEST_F(DialogBehaviourTest, TheOtherDialogsPushNothing) {
    errorHandler.handler().setTraceExecution(true);
    test::ModalAnswers answers(QStringLiteral("cmdOK"));
    answers.then(QStringLiteral("cmdOK")).thenType(Qt::Key_Return);
    ui::frmDone::showMessage(QStringLiteral("a"));
    ui::frmInfo::showMessage(QStringLiteral("b"));
    ui::frmQuestion::ask(QStringLiteral("c"));
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(traced(), QStringList());
}

} // namespace
} // namespace fp
