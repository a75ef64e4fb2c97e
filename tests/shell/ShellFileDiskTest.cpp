/*
 * Tests BrowseForFolder and ShellCopyFile from modShellFileDisk against a sandboxed home and
 * folder tree. Folder choice goes through FakeFileDialogs, which records the title and start
 * folder, returns a preset answer, and can be set to throw; copies work on real files. A failure
 * in either function comes back as a message box titled with the function's name rather than as an
 * exception. RecordingMessageBox both captures these boxes and supplies the answer to the question
 * about replacing a file.
 */
#include "modules/modShellFileDisk.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"

#include "support/ShellSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

using modShellFileDisk::BrowseForFolder;
using modShellFileDisk::ShellCopyFile;

class BrowseForFolderTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    RecordingMessageBox boxes;
    FakeFileDialogs dialogs;
};

// The browse starts at the Desktop folder under home, created here, not at the default path. The
// chosen folder is returned unchanged.
TEST_F(BrowseForFolderTest, ReturnsTheChosenFolderStartingAtTheDesktop) {
    const QString desktop = sandbox.home() + QStringLiteral("/Desktop");
    QDir().mkpath(desktop);
    dialogs.answer = {sandbox.windows()};

    EXPECT_EQ(BrowseForFolder(0, QStringLiteral("Pick one"), QStringLiteral("/default")),
              sandbox.windows());
    EXPECT_EQ(dialogs.browseTitle, QStringLiteral("Pick one"));
    EXPECT_EQ(dialogs.browseStart, desktop);
}

// With no answer preset the browse is a cancel: the default path comes back, and no box is shown.
TEST_F(BrowseForFolderTest, NothingChosenGivesTheDefaultPath) {
    EXPECT_EQ(BrowseForFolder(0, QStringLiteral("Pick one"), QStringLiteral("/default")),
              QStringLiteral("/default"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A RuntimeError from the dialog becomes a box of the form "Error: number. description" and an
// empty result, not the default path.
TEST_F(BrowseForFolderTest, FailureShowsTheErrorBoxAndGivesEmptyText) {
    dialogs.failure = RuntimeError(7, QStringLiteral("Out of memory"));

    EXPECT_EQ(BrowseForFolder(0, QStringLiteral("Pick one"), QStringLiteral("/default")),
              QString());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("BrowseForFolder"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Error: 7. Out of memory"));
}

class ShellCopyFileTest : public ::testing::Test {
protected:
    // source is declared after sandbox, so sandbox.home() exists by the time source is built.
    void SetUp() override { SandboxRoot::write(source, "new content"); }

    SandboxRoot sandbox;
    RecordingMessageBox boxes;
    const QString source = sandbox.home() + QStringLiteral("/bookmark.htm");
};

// The missing folders a and b are created before the copy, and a silent copy asks nothing.
TEST_F(ShellCopyFileTest, CopiesToANewNameMakingMissingFolders) {
    const QString target = sandbox.path() + QStringLiteral("/a/b/copy.htm");

    ShellCopyFile(0, source, target, true, QString());

    EXPECT_EQ(SandboxRoot::read(target), "new content");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A target that is an existing folder receives the file under the source's own name.
TEST_F(ShellCopyFileTest, CopiesIntoAnExistingFolderUnderTheSameName) {
    ShellCopyFile(0, source, sandbox.windows(), false, QStringLiteral("Copying"));

    EXPECT_EQ(SandboxRoot::read(sandbox.windows() + QStringLiteral("/bookmark.htm")),
              "new content");
}

// Neither a missing file nor a folder given as the source creates the target, and neither raises a
// box.
TEST_F(ShellCopyFileTest, MissingSourceDoesNothing) {
    const QString target = sandbox.path() + QStringLiteral("/copy.htm");

    ShellCopyFile(0, sandbox.home() + QStringLiteral("/missing.htm"), target, true, QString());
    ShellCopyFile(0, sandbox.home(), target, true, QString());

    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Without silent, an existing target raises a Yes/No question that names the target's file in
// quotes. No keeps the old content and Yes replaces it. A silent copy replaces the file without
// asking, so the box count stays at two.
TEST_F(ShellCopyFileTest, ReplacingAFileIsAskedUnlessSilent) {
    const QString target = sandbox.path() + QStringLiteral("/copy.htm");
    SandboxRoot::write(target, "old content");

    boxes.answer = platform::MessageResult::No;
    ShellCopyFile(0, source, target, false, QString());
    EXPECT_EQ(SandboxRoot::read(target), "old content");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("'copy.htm'")));

    boxes.answer = platform::MessageResult::Yes;
    ShellCopyFile(0, source, target, false, QString());
    EXPECT_EQ(SandboxRoot::read(target), "new content");

    SandboxRoot::write(target, "old content");
    ShellCopyFile(0, source, target, true, QString());
    EXPECT_EQ(SandboxRoot::read(target), "new content");
    EXPECT_EQ(boxes.shown.size(), 2);
}

TEST_F(ShellCopyFileTest, FailureShowsTheErrorBox) {
    const QString blocker = sandbox.path() + QStringLiteral("/plain-file");
    SandboxRoot::write(blocker, "");

    // A plain file standing where a folder must be makes the copy fail with 76, Path not found.
    // startsWith allows for more text after that message.
    ShellCopyFile(0, source, blocker + QStringLiteral("/copy.htm"), true, QString());

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("ShellCopyFile"));
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Error: 76. Path not found")))
        << boxes.shown[0].text.toStdString();
}

} // namespace
} // namespace fp::test
