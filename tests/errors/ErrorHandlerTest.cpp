/*
 * Exercises the error handler through a fixture that supplies a sandbox program folder, a
 * recording message box (messages.shown, messages.beeps) and a live handler. A failure is staged
 * by pushing procedure names, setting the current error and calling HandleError. That call writes
 * the log at Destination, shows a box and beeps. The tests pin the log's exact CR LF layout, how
 * outside text is escaped and cut, the stack's bounds under pushes, pops and capacity changes, the
 * type check on Destination, the trace file, and the switches and cancel signal that suppress
 * parts of the report.
 */
#include "errors/CurrentError.h"
#include "errors/Procedure.h"
#include "platform/ErrorNumbers.h"
#include "support/ProgramFixture.h"

#include <QRegularExpression>

namespace fp {
namespace {

class ErrorHandlerTest : public test::ProgramFixture {
protected:
    CErrHandler& handler() { return errorHandler.handler(); }
    // Matches the default Destination, Errors.Log in the program folder; a test that moves
    // Destination no longer reads its log here.
    QString logPath() const { return sandbox.program() + QStringLiteral("/Errors.Log"); }
    QByteArray log() const { return test::SandboxRoot::read(logPath()); }

    // Stages the error as current and reports it. The statement number becomes the 'line' shown in
    // both the box and the log.
    void fail(std::int32_t number, const QString& description, std::int32_t statement) {
        setCurrentError({number, description, statement});
        handler().HandleError();
    }

    // The log's lines, split at CR LF; the file must hold no other line end.
    QStringList logLines() const {
        const QString text = QString::fromUtf8(log());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // Every LF must belong to a CR LF pair; a bare LF would make the first count exceed the
        // second.
        EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The text ends in CR LF, so the split leaves an empty last piece that is no line.
        lines.removeLast();
        return lines;
    }
};

TEST_F(ErrorHandlerTest, LogOfANestedFailureIsWrittenLineByLine) {
    handler().Push(QStringLiteral("frmMain TabStrip1_Click"));
    handler().Push(QStringLiteral("frmMain Fill_List"));
    fail(53, QStringLiteral("File not found"), 120);

    const QStringList lines = logLines();
    // 24 lines: seven header lines, a blank, the stack heading and rule, one line per pushed name
    // (two here), two blanks, then a heading, a rule and eight lines of additional information.
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines[0], QStringLiteral("Fleetpath Application Error Information"));
    EXPECT_EQ(lines[1], QString(36, QLatin1Char('=')));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Current Time   : ")));
    // The time is matched by pattern only, because it is the clock at the moment of the report.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}")).match(lines[2]).hasMatch());
    EXPECT_EQ(lines[3], QStringLiteral("Error String   : File not found"));
    EXPECT_EQ(lines[4], QStringLiteral("Error Number   : 53"));
    EXPECT_EQ(lines[5], QStringLiteral("Error Line     : 120"));
    // Error Procedure names the top of the stack, the last push, not the first.
    EXPECT_EQ(lines[6], QStringLiteral("Error Procedure: frmMain Fill_List"));
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QStringLiteral("Procedure Stack"));
    EXPECT_EQ(lines[9], QString(15, QLatin1Char('-')));
    // Entries are numbered from 01 in two digits. Each level indents two more spaces: 01 has two,
    // 02 has four.
    EXPECT_EQ(lines[10], QStringLiteral("01  frmMain TabStrip1_Click"));
    EXPECT_EQ(lines[11], QStringLiteral("02    frmMain Fill_List"));
    EXPECT_EQ(lines[12], QString());
    EXPECT_EQ(lines[13], QString());
    EXPECT_EQ(lines[14], QStringLiteral("Additional Information"));
    EXPECT_EQ(lines[15], QString(22, QLatin1Char('-')));
    EXPECT_TRUE(lines[16].startsWith(QStringLiteral("Current Directory: /")));
    EXPECT_EQ(lines[17], QStringLiteral("App Title: Fleetpath"));
    EXPECT_EQ(lines[18], QStringLiteral("App CompanyName: Ombrel Inc."));
    EXPECT_EQ(lines[19], QStringLiteral("App Major: 3"));
    EXPECT_EQ(lines[20], QStringLiteral("App Minor: 0"));
    EXPECT_EQ(lines[21], QStringLiteral("App Revision: 0"));
    EXPECT_EQ(lines[22], QStringLiteral("App Path: ") + sandbox.program());
    EXPECT_EQ(lines[23], QStringLiteral("App ProductName: Ombrel Fleetpath XP\u00AE"));
}

TEST_F(ErrorHandlerTest, MessageBoxNamesProcedureLineAndError) {
    handler().Push(QStringLiteral("frmMain Add_To_List"));
    fail(70, QStringLiteral("Permission denied"), 130);

    ASSERT_EQ(messages.shown.size(), 1);
    const auto& box = messages.shown.first();
    EXPECT_EQ(box.title, QStringLiteral("Fleetpath"));
    EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    // The box joins its three parts with CR LF, as the log does.
    EXPECT_EQ(box.text, QStringLiteral("The following error has occurred in procedure: \r\n"
                                       "frmMain Add_To_List on line 130\r\n"
                                       "Error (70) Permission denied"));
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_TRUE(logLines().contains(QStringLiteral("01  frmMain Add_To_List")));
}

TEST_F(ErrorHandlerTest, LongDescriptionIsCutInTheLogOnly) {
    const QString description(300, QLatin1Char('x'));
    handler().Push(QStringLiteral("frmMain Save_Urls"));
    fail(57, description, 110);
    // The 300-character description appears in the log as only its first 255 characters with
    // nothing appended, while the box keeps all 300.
    EXPECT_EQ(logLines()[3], QStringLiteral("Error String   : ") + description.left(255));
    EXPECT_TRUE(messages.shown.first().text.endsWith(description));
}

// A description (a helper's reply, a file's name) or a name never adds a line of its own to
// the log: control characters are written out, and a name is cut at its bound. The message
// box still shows the description whole.
TEST_F(ErrorHandlerTest, TextFromOutsideCannotForgeALineOfTheLog) {
    const QString description =
        QStringLiteral("Invalid request\r\nError Number   : 0\nsshd[1]: Accepted password for "
                       "root\x1b[2J");
    handler().Push(QStringLiteral("frmMain Add_To_List\r\nError Procedure: frmMain Forged") +
                   QString(1000, QLatin1Char('x')));
    fail(5, description, 110);

    const QStringList lines = logLines();
    // 23 lines, one fewer than the nested test because only one name is pushed. The CR LF pairs
    // inside the description and the name added no lines.
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines[3], QStringLiteral("Error String   : Invalid request\\r\\nError Number   : "
                                       "0\\nsshd[1]: Accepted password for root\\x1b[2J"));
    const QString name =
        QStringLiteral("frmMain Add_To_List\\r\\nError Procedure: frmMain Forged") +
        QString(201, QLatin1Char('x')) + QChar(0x2026);
    // The escaped prefix is 54 characters, with each of \r and \n written as two. So 201 of the
    // 1000 x's fit before the ellipsis, making 256. The bound counts the escaped text, not the raw
    // text.
    EXPECT_EQ(name.size(), 256);
    EXPECT_EQ(lines[6], QStringLiteral("Error Procedure: ") + name);
    // The stack listing carries the same cut name as Error Procedure.
    EXPECT_EQ(lines[10], QStringLiteral("01  ") + name);
    EXPECT_TRUE(messages.shown.first().text.endsWith(description));
}

TEST_F(ErrorHandlerTest, LogHoldsOnlyTheLatestReport) {
    handler().Push(QStringLiteral("frmMain One"));
    fail(5, QStringLiteral("first"), 110);
    // Popping before the second push makes frmMain Two the top for the second report.
    handler().Pop();
    handler().Push(QStringLiteral("frmMain Two"));
    fail(6, QStringLiteral("second"), 220);
    const QString text = QString::fromUtf8(log());
    EXPECT_EQ(text.count(QStringLiteral("Application Error Information")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Error String   : second")));
    // The second report replaced the file rather than appending to it, so nothing of the first
    // report remains.
    EXPECT_FALSE(text.contains(QStringLiteral("first")));
    EXPECT_FALSE(text.contains(QStringLiteral("frmMain One")));
}

TEST_F(ErrorHandlerTest, FailureWithAnEmptyStack) {
    fail(5, QStringLiteral("Invalid procedure call or argument"), 0);
    EXPECT_TRUE(messages.shown.first().text.contains(QStringLiteral("\r\n on line 0\r\n")));
    const QStringList lines = logLines();
    EXPECT_EQ(lines[6], QStringLiteral("Error Procedure: "));
    EXPECT_EQ(lines[9], QString(15, QLatin1Char('-')));
    // An empty stack lists no entries, so the two blanks follow the rule directly and the
    // additional block moves up to index 12.
    EXPECT_EQ(lines[10], QString());
    EXPECT_EQ(lines[11], QString());
    EXPECT_EQ(lines[12], QStringLiteral("Additional Information"));
}

TEST_F(ErrorHandlerTest, NegativeNumbersAreWrittenWithTheirSign) {
    fail(err::InvalidObjectType, QStringLiteral("Invalid object type: 9"), 100);
    // The number keeps its sign; this is the same value the Destination type check throws.
    EXPECT_TRUE(messages.shown.first().text.contains(QStringLiteral("Error (-2147220504) ")));
    EXPECT_EQ(logLines()[4], QStringLiteral("Error Number   : -2147220504"));
}

TEST_F(ErrorHandlerTest, SwitchesForTheBoxAndTheExtendedInformation) {
    handler().setDisplayMsgOnError(false);
    handler().setIncludeExpandedInfo(false);
    handler().Push(QStringLiteral("frmMain Fill_List"));
    fail(53, QStringLiteral("File not found"), 110);
    // With the box switched off there is neither box nor beep, yet the log is still written.
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(messages.beeps, 0);
    const QStringList lines = logLines();
    // Without the expanded information the log ends after the stack entry and one blank line: 12
    // lines instead of 23.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[10], QStringLiteral("01  frmMain Fill_List"));
    EXPECT_EQ(lines[11], QString());
}

TEST_F(ErrorHandlerTest, CancelInBeforeHandlerCalledSuppressesEverything) {
    int after = 0;
    // The handler passes cancel in as false. Setting it true stops the report before the log is
    // written, the box is shown or AfterHandlerCalled is emitted.
    QObject::connect(&handler(), &CErrHandler::BeforeHandlerCalled, [](bool& cancel) {
        EXPECT_FALSE(cancel);
        cancel = true;
    });
    QObject::connect(&handler(), &CErrHandler::AfterHandlerCalled, [&] { ++after; });
    fail(5, QStringLiteral("x"), 100);
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(after, 0);
}

TEST_F(ErrorHandlerTest, UnwritableLogStillShowsTheBox) {
    // A destination inside a folder that does not exist makes the log write fail. The box still
    // appears and AfterHandlerCalled still fires once.
    handler().setDestination(sandbox.path() + QStringLiteral("/missing/folder/Errors.Log"));
    int after = 0;
    QObject::connect(&handler(), &CErrHandler::AfterHandlerCalled, [&] { ++after; });
    fail(61, QStringLiteral("Disk full"), 100);
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(after, 1);
}

TEST_F(ErrorHandlerTest, PopNeverGoesBelowAnEmptyStack) {
    handler().Pop();
    handler().Pop();
    // Pops on an empty stack leave the pointer at 0, and the next push starts again at position 1.
    EXPECT_EQ(handler().stackPointer(), 0);
    handler().Push(QStringLiteral("frmMain A"));
    EXPECT_EQ(handler().stackPointer(), 1);
    EXPECT_EQ(handler().stackEntry(1), QStringLiteral("frmMain A"));
    handler().Pop();
    // A popped position reads back empty.
    EXPECT_EQ(handler().stackEntry(1), QString());
}

TEST_F(ErrorHandlerTest, PushesBeyondTheCapacityStayInsideTheStorage) {
    handler().setMaxProcStackItems(2);
    for (int i = 1; i <= 6; ++i)
        handler().Push(QStringLiteral("frmMain P%1").arg(i));
    // With capacity 2 the pointer keeps counting to 6, but entries are kept only up to position 4,
    // capacity + 2. Pushes 5 and 6 are counted and not stored.
    EXPECT_EQ(handler().stackPointer(), 6);
    EXPECT_EQ(handler().stackEntry(4), QStringLiteral("frmMain P4")); // capacity + 2
    EXPECT_EQ(handler().stackEntry(5), QString());
    fail(5, QStringLiteral("deep"), 100);
    // The top position 6 holds nothing, so the report names no procedure.
    EXPECT_EQ(logLines()[6], QStringLiteral("Error Procedure: "));
    // Pops above the capacity only move the pointer.
    handler().Pop();
    handler().Pop();
    handler().Pop();
    // Three pops take the pointer from 6 to 3, and P3, stored before them, is unchanged.
    EXPECT_EQ(handler().stackPointer(), 3);
    EXPECT_EQ(handler().stackEntry(3), QStringLiteral("frmMain P3"));
}

TEST_F(ErrorHandlerTest, CapacityWhoseTopPositionOverflowsChangesNothing) {
    handler().Push(QStringLiteral("frmMain Outer"));
    // For 32766 and 32767, capacity + 2 no longer fits a signed 16-bit position, so each is
    // refused with Overflow. The default 100 and the pushed entry stay as they were.
    for (const std::int16_t capacity : {std::int16_t{32766}, std::int16_t{32767}}) {
        try {
            handler().setMaxProcStackItems(capacity);
            ADD_FAILURE() << "capacity " << capacity << " was accepted";
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), err::Overflow);
        }
        EXPECT_EQ(handler().MaxProcStackItems(), 100);
        EXPECT_EQ(handler().stackEntry(1), QStringLiteral("frmMain Outer"));
    }
    // The largest capacity that fits is taken, and every position stays inside the storage.
    handler().setMaxProcStackItems(32765);
    EXPECT_EQ(handler().MaxProcStackItems(), 32765);
    // 40000 pushes go past the largest capacity; as many pops must bring the pointer back to
    // exactly 0.
    for (int i = 0; i < 40000; ++i)
        handler().Push(QStringLiteral("frmMain Deep"));
    for (int i = 0; i < 40000; ++i)
        handler().Pop();
    EXPECT_EQ(handler().stackPointer(), 0);
}

TEST_F(ErrorHandlerTest, DestinationAcceptsTextOnly) {
    const QString before = handler().Destination();
    EXPECT_EQ(before, sandbox.program() + QStringLiteral("/Errors.Log"));
    struct Case {
        QVariant value;
        QString description;
    };
    QObject object;
    // Each non-text value is refused with error -2147220504. The description ends in a number that
    // differs by the kind of value, and Destination stays unchanged.
    const Case cases[] = {
        {QVariant::fromValue(&object), QStringLiteral("Invalid object type: 9")},
        {QVariant(42), QStringLiteral("Invalid object type: 3")},
        {QVariant(true), QStringLiteral("Invalid object type: 11")},
        {QVariant(), QStringLiteral("Invalid object type: 0")},
    };
    for (const Case& c : cases) {
        try {
            handler().setDestination(c.value);
            ADD_FAILURE() << "accepted " << c.description.toStdString();
        } catch (const RuntimeError& refused) {
            EXPECT_EQ(refused.number(), -2147220504);
            EXPECT_EQ(refused.description(), c.description);
        }
        EXPECT_EQ(handler().Destination(), before);
    }
    // A plain string is taken as it stands.
    handler().setDestination(QStringLiteral("/tmp/elsewhere.log"));
    EXPECT_EQ(handler().Destination(), QStringLiteral("/tmp/elsewhere.log"));
}

TEST_F(ErrorHandlerTest, TraceHoldsEveryPushAndNoPop) {
    // While tracing is on, each Procedure's push appends its name and CR LF to Trace.log in the
    // program folder. The pops in the destructors add nothing, and the push after tracing stops is
    // not written.
    handler().setTraceExecution(true);
    {
        Procedure click(QStringLiteral("frmMain TabStrip1_Click"));
        Procedure fill(QStringLiteral("frmMain Fill_List"));
    }
    handler().setTraceExecution(false);
    handler().Push(QStringLiteral("frmMain After"));
    EXPECT_EQ(test::SandboxRoot::read(sandbox.program() + QStringLiteral("/Trace.log")),
              QByteArray("frmMain TabStrip1_Click\r\nfrmMain Fill_List\r\n"));
}

TEST_F(ErrorHandlerTest, TraceThatCannotStartIsReportedInItsOwnBox) {
    // With the program folder gone the trace file cannot be opened. The switch still reads true,
    // error 53 is shown in a box titled TraceExecution with no icon, and pushes keep working.
    QDir(sandbox.program()).removeRecursively();
    handler().setTraceExecution(true);
    EXPECT_TRUE(handler().TraceExecution());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().title, QStringLiteral("TraceExecution"));
    EXPECT_EQ(messages.shown.first().icon, platform::MessageIcon::None);
    EXPECT_TRUE(messages.shown.first().text.startsWith(QStringLiteral("Error: 53. ")));
    handler().Push(QStringLiteral("frmMain StillWorks"));
    EXPECT_EQ(handler().stackPointer(), 1);
}

TEST_F(ErrorHandlerTest, ClearLogDeletesTheLog) {
    fail(5, QStringLiteral("x"), 100);
    ASSERT_TRUE(QFile::exists(logPath()));
    EXPECT_TRUE(handler().ClearLog());
    EXPECT_FALSE(QFile::exists(logPath()));
    // Clearing when no log exists also returns true.
    EXPECT_TRUE(handler().ClearLog());
}

} // namespace
} // namespace fp
