/*
 * Tests the file helpers in platform::files inside a sandbox whose file(name) paths lie in its
 * windows folder. They cover case-insensitive name lookup, existence checks, attribute bits mapped
 * onto Unix write permission, appends that fail without leaving part of a line, and the refusal of
 * pipes and folders. Every failure is a RuntimeError with a number, such as 53 for a missing file,
 * 61 for a write past the size limit, 75 for what is not a regular file and 76 for a path through
 * a plain file.
 */
#include "platform/Files.h"
#include "SandboxFolderTest.h"
#include "platform/RuntimeError.h"
#include "support/FileSizeLimit.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fp {
namespace {

namespace files = platform::files;
using test::SandboxRoot;

class FilesTest : public test::SandboxFolderTest {};

using test::FileSizeLimit;

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
    SandboxRoot::write(file("hosts"), "x");
    SandboxRoot::write(file("FPTUpdate.exe"), "x");
    // Resolve returns the entry actually on disk whose name matches when case is ignored.
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("Hosts")), file("hosts"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("fptupdate.exe")),
              file("FPTUpdate.exe"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("hosts")), file("hosts"));
    // An exact name wins over a folded one.
    SandboxRoot::write(file("HOSTS"), "x");
    // With both hosts and HOSTS present, the exact match is chosen before a case-folded one.
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("hosts")), file("hosts"));
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("HOSTS")), file("HOSTS"));
    // When nothing matches, the requested name is joined to the folder unchanged, even when the
    // folder does not exist.
    EXPECT_EQ(files::resolve(sandbox.windows(), QStringLiteral("Hosts.lit")), file("Hosts.lit"));
    EXPECT_EQ(files::resolve(sandbox.path() + QStringLiteral("/none"), QStringLiteral("Hosts")),
              sandbox.path() + QStringLiteral("/none/Hosts"));
}

TEST_F(FilesTest, ExistenceMeansAFileNotAFolder) {
    SandboxRoot::write(file("Hosts"), "");
    EXPECT_TRUE(files::fileExists(file("Hosts")));
    EXPECT_FALSE(files::fileExists(sandbox.windows()));
    EXPECT_FALSE(files::fileExists(file("missing")));
    EXPECT_FALSE(files::fileExists(QString()));
}

TEST_F(FilesTest, AttributesMapOntoWritePermissions) {
    SandboxRoot::write(file("Hosts"), "");
    ::chmod(file("Hosts").toUtf8().constData(), 0664);
    // ReadOnly clears every write bit, so 0664 becomes 0444, and the attributes read back as 33,
    // Archive's 32 plus ReadOnly.
    files::setAttributes(file("Hosts"), files::Archive | files::ReadOnly);
    EXPECT_EQ(modeOf(file("Hosts")), 0444u);
    EXPECT_EQ(files::attributes(file("Hosts")), 33);
    files::setAttributes(file("Hosts"), files::Archive);
    // Lifting ReadOnly gives write back to the owner only, 0644, not the group's write bit the
    // file had before.
    EXPECT_EQ(modeOf(file("Hosts")), 0644u);
    EXPECT_EQ(files::attributes(file("Hosts")), 32);
    try {
        files::setAttributes(file("missing"), files::Archive);
        ADD_FAILURE();
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 53);
    }
}

TEST_F(FilesTest, AppendThatFailsLeavesNoHalfLine) {
    const QByteArray old("a\r\n");
    SandboxRoot::write(file("Hosts"), old);
    try {
        // With file size held to 100 bytes for this scope, the 500-byte append cannot complete.
        // The file must still hold its old three bytes, and the error is 61.
        FileSizeLimit limit(100);
        files::append(file("Hosts"), QByteArray(500, 'x'));
        ADD_FAILURE();
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 61);
    }
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
}

// A pipe or a folder where a file belongs is refused at once (error 75) and keeps its mode: a
// reader of a pipe without a writer, or a writer without a reader, would wait forever.
TEST_F(FilesTest, WhatIsNotARegularFileIsRefusedWithoutBlockingOrAChangeOfMode) {
    ASSERT_EQ(::mkfifo(file("pipe").toUtf8().constData(), 0644), 0);
    // Mode 0555 has no write bits, so a lifted read-only that went through would show as a changed
    // mode.
    ASSERT_EQ(::mkdir(file("folder").toUtf8().constData(), 0555), 0);
    struct Call {
        const char* what;
        std::function<void(const QString&)> call;
    };
    const Call calls[] = {
        {"read", [](const QString& path) { files::readAll(path); }},
        {"read the last byte", [](const QString& path) { files::lastByte(path); }},
        {"append", [](const QString& path) { files::append(path, "x\n"); }},
        {"create empty", [](const QString& path) { files::createEmpty(path); }},
        {"lift read-only", [](const QString& path) { files::setAttributes(path, files::Archive); }},
        {"make read-only",
         [](const QString& path) { files::setAttributes(path, files::Archive | files::ReadOnly); }},
        {"replace", [](const QString& path) { files::replaceContents(path, "x\n"); }},
        {"copy from", [&](const QString& path) { files::copy(path, file("copy")); }},
    };
    // The calls run in a child process, so the alarm armed by the setup callable ends only the
    // child if a pipe call blocks. The setup returns true to let the calls go ahead.
    test::runInChildProcess(
        [&] {
            for (const char* name : {"pipe", "folder"}) {
                const mode_t before = modeOf(file(name));
                for (const Call& c : calls) {
                    try {
                        c.call(file(name));
                        ADD_FAILURE() << c.what << " " << name;
                    } catch (const RuntimeError& failure) {
                        EXPECT_EQ(failure.number(), 75) << c.what << " " << name;
                    }
                    EXPECT_EQ(modeOf(file(name)), before) << c.what << " " << name;
                    // After each refused call the entry is still a pipe or a folder; it was not
                    // replaced by a file.
                    EXPECT_EQ(files::entryKind(file(name)), name == QLatin1String("pipe")
                                                                ? files::EntryKind::Other
                                                                : files::EntryKind::Folder);
                }
            }
            // Copying from a pipe or a folder leaves no copy behind.
            EXPECT_FALSE(QFile::exists(file("copy")));
        },
        [](QString&) {
            // A call that blocks fails the test instead of hanging it.
            ::alarm(20);
            return true;
        });
}

TEST_F(FilesTest, FailuresCarryTheirRunTimeNumbers) {
    SandboxRoot::write(sandbox.path() + QStringLiteral("/plain"), "x");
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    // A missing file gives 53 for both read and delete, reading a folder gives 75, and a path that
    // treats the plain file as a folder gives 76.
    const Case cases[] = {
        {"read a missing file", [&] { files::readAll(file("missing")); }, 53},
        {"read a folder", [&] { files::readAll(sandbox.windows()); }, 75},
        {"write below a plain file",
         [&] { files::replaceContents(sandbox.path() + QStringLiteral("/plain/Hosts"), "x"); }, 76},
        {"delete a missing file", [&] { files::remove(file("missing")); }, 53},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), c.number) << c.what;
        }
    }
}

} // namespace
} // namespace fp
