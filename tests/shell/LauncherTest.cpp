/*
 * Tests how modShellFileDisk::LaunchProgram and CShellExecute start programs and hand documents,
 * URLs and folders to the desktop opener. In these tests a launch that starts returns -1, a
 * refused launch returns a code from 0 to 32 without a box, and a run-time failure returns 0 after
 * showing a box. Shell scripts written into the sandbox act as the launched program, and through
 * FakeOpener or a PATH entry as the opener, so arguments and working folders can be read back from
 * files. The late-failure test changes the opener's verdict window and notice hook through
 * platform setters and puts both back when it ends.
 */
#include "platform/Launcher.h"
#include "modules/CShellExecute.h"
#include "modules/modShellFileDisk.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"

#include "support/ShellSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

using modShellFileDisk::LaunchProgram;

class LaunchTest : public ::testing::Test {
protected:
    // Joins a relative name onto the sandbox root with a slash.
    QString inSandbox(const QString& name) const {
        return sandbox.path() + QLatin1Char('/') + name;
    }

    // A program that writes its working folder and then its arguments, one a line, to
    // `marker`, all at once when it is done.
    QString programWritingMarker(const QString& marker) {
        // The script sits in the sandbox's program folder, so
        // RelativeFileIsFoundInTheWorkingFolder can also run it by its bare name.
        const QString program = inSandbox(QStringLiteral("program/report.sh"));
        const QByteArray target = QFile::encodeName(marker);
        // printf with '%s' on a separate line per argument keeps spaces inside a single line.
        // Writing to marker.part and then renaming it means waitForFile never sees a half-written
        // marker.
        writeScript(program, "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; "
                             "done; } > '" +
                                 target + ".part'\nmv '" + target + ".part' '" + target + "'\n");
        return program;
    }

    SandboxRoot sandbox;
    RecordingMessageBox boxes;
};

// The parameters are split like a command line: the quoted "two words" arrives as one argument
// without its quotes. The first line, written by pwd, shows that the working folder was applied.
TEST_F(LaunchTest, StartsAnExecutableDirectlyWithItsArgumentsAndWorkingFolder) {
    const QString marker = inSandbox(QStringLiteral("marker"));
    const QString work = inSandbox(QStringLiteral("work"));
    QDir().mkpath(work);

    EXPECT_EQ(LaunchProgram(0, programWritingMarker(marker),
                            QStringLiteral("first \"two words\" last"), work,
                            platform::SW_SHOWNORMAL),
              -1);

    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(lines(marker), (QStringList{work, QStringLiteral("first"),
                                          QStringLiteral("two words"), QStringLiteral("last")}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A bare file name is resolved against the working folder, not against the test's current folder.
// With no parameters, only the pwd line is written.
TEST_F(LaunchTest, RelativeFileIsFoundInTheWorkingFolder) {
    const QString marker = inSandbox(QStringLiteral("marker"));
    programWritingMarker(marker);

    EXPECT_EQ(LaunchProgram(0, QStringLiteral("report.sh"), QString(), sandbox.program(),
                            platform::SW_SHOWNORMAL),
              -1);

    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(lines(marker), QStringList{sandbox.program()});
}

// Quotes only group words, so "; touch pwned" arrives as one argument. $( ), backticks, &&, | and
// > come through as separate plain words and are never executed.
TEST_F(LaunchTest, ShellCharactersInParametersReachTheProgramAsPlainText) {
    const QString marker = inSandbox(QStringLiteral("marker"));
    const QString work = inSandbox(QStringLiteral("work"));
    QDir().mkpath(work);

    const QString parameters = QStringLiteral(
        "\"; touch pwned\" $(touch pwned2) `touch pwned3` && touch pwned4 | tee pwned5 > pwned6");
    EXPECT_EQ(
        LaunchProgram(0, programWritingMarker(marker), parameters, work, platform::SW_SHOWNORMAL),
        -1);

    ASSERT_TRUE(waitForFile(marker));
    // mid(1) skips the pwd line so that only the arguments are compared.
    EXPECT_EQ(lines(marker).mid(1),
              (QStringList{"; touch pwned", "$(touch", "pwned2)", "`touch", "pwned3`", "&&",
                           "touch", "pwned4", "|", "tee", "pwned5", ">", "pwned6"}));
    // A pwned file in the working folder, the sandbox or the current folder would mean some piece
    // of the parameters was run.
    for (const QString& folder : {work, sandbox.path(), QDir::currentPath()})
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("pwned*")}).isEmpty())
            << folder.toStdString();
}

// A non-executable file goes to the opener with only its path: the "ignored" parameters are
// dropped, and an empty working folder is accepted.
TEST_F(LaunchTest, DocumentGoesToTheDesktopOpenerWithoutTheParameters) {
    FakeOpener opener(sandbox.path());
    const QString help = sandbox.program() + QStringLiteral("/Fleetpath.chm");
    SandboxRoot::write(help, "not a program");

    EXPECT_EQ(
        LaunchProgram(0, help, QStringLiteral("ignored"), QString(), platform::SW_SHOWDEFAULT), -1);
    EXPECT_EQ(opener.arguments(), QStringList{help});
}

// LaunchURL hands the URL over as a single argument with &, $ and ; intact. No launch is left
// running afterwards.
TEST_F(LaunchTest, UrlWithShellCharactersReachesTheOpenerUnchanged) {
    FakeOpener opener(sandbox.path());
    const QString url = QStringLiteral("http://example.invalid/?a=1&b=$(touch pwned);touch pwned");
    CShellExecute shell;

    EXPECT_EQ(shell.LaunchURL(0, url, platform::SW_SHOWDEFAULT), -1);
    EXPECT_EQ(opener.arguments(), QStringList{url});
    EXPECT_FALSE(shell.StillExecuting());
    EXPECT_TRUE(QDir(sandbox.path()).entryList({QStringLiteral("pwned*")}).isEmpty());
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("pwned*")}).isEmpty());
}

// The opener's exit status says whether the target could be opened: a failure is reported
// as the launch's result, not counted a success because the opener started.
TEST_F(LaunchTest, OpenerThatFailsIsAFailedLaunch) {
    struct Case {
        int exitStatus;
        int result;
    };
    // Opener status 0 is a success (-1), 2 becomes FileNotFound, and 1, 3 and 4 become
    // NoAssociation. A URL and a document through LaunchProgram map the same way.
    const Case cases[] = {
        {0, -1},
        {1, platform::ILauncher::NoAssociation},
        {2, platform::ILauncher::FileNotFound},
        {3, platform::ILauncher::NoAssociation},
        {4, platform::ILauncher::NoAssociation},
    };
    for (const Case& c : cases) {
        FakeOpener opener(sandbox.path(), c.exitStatus);
        CShellExecute shell;
        EXPECT_EQ(shell.LaunchURL(0, QStringLiteral("https://www.example.com/"),
                                  platform::SW_SHOWDEFAULT),
                  c.result)
            << "exit status " << c.exitStatus;
        const QString help = sandbox.program() + QStringLiteral("/Fleetpath.chm");
        SandboxRoot::write(help, "help");
        EXPECT_EQ(LaunchProgram(0, help, QString(), QString(), platform::SW_SHOWDEFAULT), c.result)
            << "exit status " << c.exitStatus;
        // Removing the opener's record keeps this case's arguments from mixing with the next
        // case's.
        QFile::remove(opener.record());
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// An opener that is still at work when its verdict is due counts as a success; when it ends
// later without having opened anything (a busy machine makes xdg-open take seconds to find no
// browser), the late failure is told with the target, from the thread that collects it.
TEST_F(LaunchTest, AnOpenerThatGivesUpLateIsToldWithItsTarget) {
    const QString bin = inSandbox(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // The xdg-open script written below is found first because its folder is prepended to PATH for
    // this test only.
    ScopedPath path(bin, ScopedPath::Prepend);
    // A short verdict window and a notice, both given back however the test ends.
    struct ShortVerdict {
        ShortVerdict() { platform::setOpenerVerdictWindow(20); }
        // The destructor clears the notice before restoring the window of 3000. It runs even when
        // an ASSERT leaves the test early.
        ~ShortVerdict() {
            platform::setLateLaunchFailureNotice({});
            platform::setOpenerVerdictWindow(3000);
        }
    } verdict;
    // The notice can be called from the thread that collects the opener, so told is guarded by a
    // mutex and toldSoFar returns a copy taken under the lock.
    std::mutex lock;
    QStringList told;
    platform::setLateLaunchFailureNotice([&](const QString& target) {
        const std::lock_guard<std::mutex> hold(lock);
        told.append(target);
    });
    const auto toldSoFar = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        return told;
    };
    const struct {
        int exitStatus;
        bool failed;
    } cases[] = {{3, true}, {4, true}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitStatus);
        const QString release = inSandbox(QStringLiteral("release"));
        const QString ended = inSandbox(QStringLiteral("ended"));
        QFile::remove(release);
        QFile::remove(ended);
        // The opener waits for the test's word, then ends with its status.
        writeScript(bin + QStringLiteral("/xdg-open"), "while [ ! -e '" +
                                                           QFile::encodeName(release) +
                                                           "' ]; do sleep 0.01; done\n"
                                                           "touch '" +
                                                           QFile::encodeName(ended) + "'\nexit " +
                                                           QByteArray::number(c.exitStatus) + "\n");
        // Counting the earlier notices lets each case check only the notices it caused itself.
        const qsizetype before = toldSoFar().size();
        CShellExecute shell;
        EXPECT_EQ(shell.LaunchURL(0, QStringLiteral("https://www.example.com/"),
                                  platform::SW_SHOWDEFAULT),
                  -1);
        SandboxRoot::write(release, "");
        ASSERT_TRUE(waitForFile(ended));
        // A failure gets up to 5000 for its notice to arrive. The other statuses get 100, which
        // gives a wrong notice time to show up before the check.
        if (c.failed)
            EXPECT_TRUE(QTest::qWaitFor([&] { return toldSoFar().size() > before; }, 5000));
        else
            QTest::qWait(100); // time for a wrong notice to arrive
        EXPECT_EQ(toldSoFar().mid(before),
                  c.failed ? QStringList{QStringLiteral("https://www.example.com/")}
                           : QStringList());
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Explore and LaunchFolder both pass the folder path to the opener alone. Explore on a plain file
// returns NoAssociation, and nothing is left running.
TEST_F(LaunchTest, FolderMembersOpenTheFolderAndRefuseToExploreAFile) {
    FakeOpener opener(sandbox.path());
    CShellExecute shell;

    EXPECT_EQ(shell.Explore(0, sandbox.home(), platform::SW_SHOWNORMAL), -1);
    EXPECT_EQ(opener.arguments(), QStringList{sandbox.home()});
    QFile::remove(opener.record());

    EXPECT_EQ(shell.LaunchFolder(0, sandbox.windows(), platform::SW_SHOWNORMAL), -1);
    EXPECT_EQ(opener.arguments(), QStringList{sandbox.windows()});

    const QString file = sandbox.home() + QStringLiteral("/notes.txt");
    SandboxRoot::write(file, "notes");
    EXPECT_EQ(shell.Explore(0, file, platform::SW_SHOWNORMAL), platform::ILauncher::NoAssociation);
    EXPECT_FALSE(shell.StillExecuting());
}

// Launches the shell refuses: the code comes back, from 0 to 32, and no box is shown.
struct RefusedLaunch {
    const char* name;
    const char* file;   // below the sandbox
    const char* folder; // below the sandbox, or empty
    bool withoutOpener; // PATH holds no desktop opener
    int code;
};

// Reuses the LaunchTest sandbox and box recorder with one table row per case.
class RefusedLaunchTest : public LaunchTest, public ::testing::WithParamInterface<RefusedLaunch> {};

TEST_P(RefusedLaunchTest, ReturnsTheShellCode) {
    const RefusedLaunch& launch = GetParam();
    // The help document exists in every case, so the document cases fail only for the reason they
    // name. An empty bin folder set as the whole PATH leaves no opener to find.
    SandboxRoot::write(sandbox.program() + QStringLiteral("/Fleetpath.chm"), "help");
    const QString emptyBin = inSandbox(QStringLiteral("empty-bin"));
    QDir().mkpath(emptyBin);
    std::optional<ScopedPath> path;
    if (launch.withoutOpener)
        path.emplace(emptyBin, ScopedPath::Only);

    // Empty table strings stay empty QStrings instead of becoming the sandbox root.
    const QString file = QString::fromLatin1(launch.file).isEmpty()
                             ? QString()
                             : inSandbox(QString::fromLatin1(launch.file));
    const QString folder = QString::fromLatin1(launch.folder).isEmpty()
                               ? QString()
                               : inSandbox(QString::fromLatin1(launch.folder));
    const std::int32_t result = LaunchProgram(0, file, QString(), folder, platform::SW_SHOWNORMAL);

    EXPECT_EQ(result, launch.code);
    EXPECT_GE(result, 0);
    EXPECT_LE(result, 32);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A missing file or an empty name gives 2. A missing folder in the file's path, or a missing
// working folder, gives 3. A document with no opener on PATH gives 31. Each case is named after
// its name field.
INSTANTIATE_TEST_SUITE_P(
    Codes, RefusedLaunchTest,
    ::testing::Values(
        RefusedLaunch{"MissingFile", "program/Update.exe", "", false, 2},
        RefusedLaunch{"MissingFolder", "nowhere/Update.exe", "", false, 3},
        RefusedLaunch{"EmptyFileName", "", "", false, 2},
        RefusedLaunch{"MissingWorkingFolder", "program/Fleetpath.chm", "nowhere", false, 3},
        RefusedLaunch{"DocumentWithoutOpener", "program/Fleetpath.chm", "", true, 31}),
    [](const auto& info) { return std::string(info.param.name); });

// A launcher that fails the way the system can: a run-time failure, not a shell code.
class FailingLauncher final : public platform::ILauncher {
public:
    // Throws RuntimeError 53 on every call, so that each entry point meets a run-time failure.
    int execute(const QString&, const QString&, const QString&, const QString&) override {
        throw RuntimeError(53, QStringLiteral("File not found"));
    }
};

// The failing launcher is installed only for this test's scope. Each of the four entry points
// catches the error, shows one OK box titled with its own name and the text "Damnit: number.
// description", and returns 0. The list is cleared before each call, so every count belongs to one
// call.
TEST_F(LaunchTest, RunTimeFailureShowsTheDamnitBoxAndReturnsZero) {
    FailingLauncher failing;
    platform::ScopedService<platform::ILauncher> scope(failing);
    CShellExecute shell;

    const struct {
        const char* title;
        std::function<std::int32_t()> launch;
    } launches[] = {
        {"LaunchProgram",
         [] { return LaunchProgram(0, QStringLiteral("/x"), {}, {}, platform::SW_SHOWNORMAL); }},
        {"LaunchURL", [&] { return shell.LaunchURL(0, QStringLiteral("http://x/"), 10); }},
        {"LaunchFolder", [&] { return shell.LaunchFolder(0, QStringLiteral("/x"), 1); }},
        {"Explore", [&] { return shell.Explore(0, QStringLiteral("/x"), 1); }},
    };
    for (const auto& launch : launches) {
        boxes.shown.clear();
        EXPECT_EQ(launch.launch(), 0) << launch.title;
        ASSERT_EQ(boxes.shown.size(), 1) << launch.title;
        EXPECT_EQ(boxes.shown[0].title, QString::fromLatin1(launch.title));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Damnit: 53. File not found"));
        EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::Ok);
    }
}

} // namespace
} // namespace fp::test
