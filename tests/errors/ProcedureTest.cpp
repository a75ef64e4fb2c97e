/*
 * Tests the Procedure guard, which pushes its name on the error handler's stack when built and
 * pops it when destroyed. run executes a body, and a thrown error is reported at the last
 * statement set by at, or at 100 if none was set. After a failure the second callable, when given,
 * still runs, and run returns false instead of rethrowing, so the caller continues. The fixture's
 * lastErrorText and errorReports read the latest report's text and the count of reports.
 */
#include "errors/Procedure.h"
#include "platform/ErrorNumbers.h"
#include "support/ProgramFixture.h"

namespace fp {
namespace {

class ProcedureTest : public test::ProgramFixture {
protected:
    CErrHandler& handler() { return errorHandler.handler(); }
};

TEST_F(ProcedureTest, FailureIsReportedAtItsStatementAndGoesNoFurther) {
    bool released = false;
    bool outerContinued = false;
    {
        Procedure outer(QStringLiteral("frmMain Outer"));
        outer.run([&] {
            outer.at(110);
            Procedure inner(QStringLiteral("frmMain Inner"));
            const bool completed = inner.run(
                [&] {
                    inner.at(130);
                    // The report names Inner at 130, the innermost procedure and its last
                    // statement, not Outer at 110.
                    throw err::error(err::FileNotFound);
                },
                [&] { released = true; });
            EXPECT_FALSE(completed);
            outerContinued = true;
        });
        // Inner was destroyed at the end of the lambda, so only outer remains on the stack.
        EXPECT_EQ(handler().stackPointer(), 1);
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(outerContinued);
    EXPECT_EQ(handler().stackPointer(), 0);
    EXPECT_EQ(lastErrorText(), QStringLiteral("The following error has occurred in procedure: \r\n"
                                              "frmMain Inner on line 130\r\n"
                                              "Error (53) File not found"));
}

TEST_F(ProcedureTest, EveryWayOutPopsExactlyOnce) {
    handler().Push(QStringLiteral("frmMain Caller"));
    auto earlyReturn = [&] {
        Procedure proc(QStringLiteral("frmMain Early"));
        proc.run([&] {
            // The body returns early here, and proc's destructor still pops exactly once.
            if (handler().stackPointer() == 2)
                return;
            ADD_FAILURE();
        });
    };
    earlyReturn();
    EXPECT_EQ(handler().stackPointer(), 1);
    {
        Procedure proc(QStringLiteral("frmMain Fails"));
        proc.run([] { throw err::error(err::Overflow); });
    }
    EXPECT_EQ(handler().stackPointer(), 1);
    EXPECT_EQ(handler().stackEntry(1), QStringLiteral("frmMain Caller"));
    // Only the thrown failure was reported; the early return reported nothing.
    EXPECT_EQ(errorReports(), 1);
}

TEST_F(ProcedureTest, ForeignExceptionsBecomeRunTimeErrors) {
    struct Case {
        std::function<void()> body;
        QString expected;
    };
    // std::bad_alloc becomes error 7 with its own description, and std::out_of_range becomes error
    // 5 carrying its what() text.
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, QStringLiteral("Error (7) Out of memory")},
        {[] { throw std::out_of_range("index 9"); }, QStringLiteral("Error (5) index 9")},
    };
    for (const Case& c : cases) {
        Procedure proc(QStringLiteral("frmMain Body"));
        EXPECT_FALSE(proc.run(c.body));
        EXPECT_TRUE(lastErrorText().endsWith(c.expected)) << lastErrorText().toStdString();
    }
}

TEST_F(ProcedureTest, StatementStartsAtOneHundred) {
    Procedure proc(QStringLiteral("frmMain Start"));
    // No at call was made, so the report uses the starting statement, 100.
    proc.run([] { throw err::error(err::DiskFull); });
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Start on line 100\r\n")));
}

TEST(ErrorNumbers, ErrnoMapsOntoRunTimeErrors) {
    // errno codes map onto run-time numbers; EACCES and EROFS both give 70.
    const std::pair<int, int> cases[] = {{ENOENT, 53},  {EACCES, 70}, {ENOSPC, 61}, {EIO, 57},
                                         {ENOTDIR, 76}, {EISDIR, 75}, {EROFS, 70}};
    for (const auto& [code, number] : cases)
        EXPECT_EQ(err::fromErrno(code).number(), number) << code;
    // A path passed along is added to the description after a colon.
    EXPECT_EQ(err::fromErrno(ENOENT, QStringLiteral("/x/Hosts")).description(),
              QStringLiteral("File not found: /x/Hosts"));
}

} // namespace
} // namespace fp
