/*
 * Drives the real Qt message box behind the platform message-box service. Each test queues a
 * zero-delay timer and then makes a blocking call that opens a modal box. The timer's lambda waits
 * for that box, records or clicks it, and so lets the call return. The first test routes an error
 * handler report through the installed service. The second calls show directly and checks which
 * result the clicked button maps to.
 */
#include "platform/gui/WidgetMessageBox.h"
#include "errors/CurrentError.h"
#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

namespace fp {
namespace {

// The error handler's report as the user sees it: a real message box, stop icon, one OK.
TEST(WidgetMessageBox, ErrorReportShowsACriticalBoxWithOneButton) {
    test::SandboxRoot sandbox;
    ErrorHandlerLifetime errorHandler;
    platform::WidgetMessageBox widgetBox;
    // The scoped install sends the handler's report to this widget box until the test ends.
    platform::ScopedService<platform::IMessageBox> installed(widgetBox);

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    const test::DialogsHandledByTest answeredHere;
    // The lambda runs from inside the modal loop that HandleError starts below, so the box is
    // already open when it looks for it. Clicking OK ends that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(test::waitForActiveModal());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        box->button(QMessageBox::Ok)->click();
    });
    errorHandler.handler().Push(QStringLiteral("frmMain Fill_List"));
    setCurrentError({53, QStringLiteral("File not found"), 120});
    // Blocks until the lambda clicks OK, so the recorded title, text, icon and buttons are read
    // only after they were filled.
    errorHandler.handler().HandleError();

    EXPECT_EQ(title, QStringLiteral("Fleetpath"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(text,
              QStringLiteral(
                  "The following error has occurred in procedure: \r\nfrmMain Fill_List on line "
                  "120\r\nError (53) File not found"));
}

TEST(WidgetMessageBox, QuestionsAnswerYesOrNo) {
    platform::WidgetMessageBox widgetBox;
    const test::DialogsHandledByTest answeredHere;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(test::waitForActiveModal());
        ASSERT_NE(box, nullptr);
        // The standard button clicked here is what show hands back, mapped to MessageResult::No.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(widgetBox.show(QStringLiteral("Confirm"), QStringLiteral("Replace?"),
                             platform::MessageIcon::Question, platform::MessageButtons::YesNo),
              platform::MessageResult::No);
}

} // namespace
} // namespace fp
