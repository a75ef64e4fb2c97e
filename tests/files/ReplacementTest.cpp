/*
 * Tests how files are replaced and recovered. replaceContents writes a temporary file beside the
 * target and renames it over the target. When the rename is refused, it writes in place, guarded
 * by a backup, a journal and a new-content record, which recover later reads to put a torn file
 * right. The tests work in the sandbox's windows folder through SandboxFolderTest's file() and
 * folderNames(). Some run their work as an ordinary user, with a bind mount in a private mount
 * namespace standing for a file that cannot be renamed over; those return early when that setup is
 * skipped. An flock held on a record or a temporary file stands for another save still running,
 * which cleanup and recovery must leave alone.
 */
#include "platform/Replacement.h"
#include "SandboxFolderTest.h"
#include "platform/Files.h"
#include "platform/RuntimeError.h"
#include "support/FileSizeLimit.h"
#include "support/InterruptedWrite.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fp {
namespace {

namespace files = platform::files;
namespace replacement = platform::replacement;
using test::FileSizeLimit;
using test::SandboxRoot;

class ReplacementTest : public test::SandboxFolderTest {
protected:
    // Removes every name folderNames returns, so each case of a table starts from an empty folder;
    // the folder itself stays.
    void emptyFolder() const {
        for (const QString& name : folderNames())
            QFile::remove(sandbox.windows() + QLatin1Char('/') + name);
    }
};

// A process that has ended, so its id names no live process.
pid_t endedProcess() {
    // The child exits at once and waitpid reaps it, so a temporary file named with this pid
    // belongs to an ended save.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ReplacementTest, ReplaceKeepsModeAndOwnerAndLeavesNoTemporaryFile) {
    SandboxRoot::write(file("Hosts"), "old\r\n");
    ::chmod(file("Hosts").toUtf8().constData(), 0640);
    // Only root can change the owner, so an ordinary user checks just the content, the mode and
    // the single file left.
    const bool root = ::geteuid() == 0;
    if (root) {
        // uid 1234 and gid 4321 must be carried over to the new file that takes the place of the
        // old one.
        ASSERT_EQ(::chown(file("Hosts").toUtf8().constData(), 1234, 4321), 0);
    }
    files::replaceContents(file("Hosts"), "new\r\n");
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "new\r\n");
    EXPECT_EQ(modeOf(file("Hosts")), 0640u);
    if (root) {
        struct stat info {};
        ::stat(file("Hosts").toUtf8().constData(), &info);
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 4321u);
    }
    // Only Hosts is left: the temporary file was renamed over it, and no other name remains.
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(ReplacementTest, ReplaceThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    const QByteArray old(4096, 'o');
    SandboxRoot::write(file("Hosts"), old);
    try {
        // While this limit is in scope, the 100000-byte content cannot be written whole, so
        // replaceContents must throw, here with number 61.
        FileSizeLimit limit(8192);
        files::replaceContents(file("Hosts"), QByteArray(100000, 'n'));
        ADD_FAILURE() << "the write beyond the limit succeeded";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 61);
    }
    // The old 4096 bytes survive, and no partial temporary file is left beside them.
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(ReplacementTest, ProcessKilledWhileReplacingLeavesTheOldFileWhole) {
    const QByteArray old("127.0.0.1 localhost\r\n");
    SandboxRoot::write(file("Hosts"), old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel kills the child with SIGXFSZ in the middle of its write.
        rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        // With the default action for SIGXFSZ, crossing the limit kills the child instead of
        // returning an error. The zero core limit set just above keeps the kill from leaving a
        // core file in the folder.
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft limit of 1000 bytes, so the 50000-byte write crosses it partway.
        rlimit limit{1000, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        files::replaceContents(file("Hosts"), QByteArray(50000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died by signal, not reached _exit, so the kill came during the
    // replacement; the old content must still be intact.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), old);
}

TEST_F(ReplacementTest, RefusedRenameFallsBackToAWriteInPlace) {
    // A file that is a mount point cannot be renamed over, like /etc/hosts in a container. Its
    // owner, an ordinary user, keeps it read-only.
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "mounted\r\n");
    ::chmod(file("mounted").toUtf8().constData(), 0444);
    // The setup lambda binds mounted over Hosts in its own mount namespace, so the rename onto
    // Hosts fails. When it cannot, it gives a reason and the test is skipped, which IsSkipped
    // checks below.
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            // ReadOnly makes the written file end with mode 0444.
            files::replaceContents(file("Hosts"), "new content\r\n",
                                   files::Archive | files::ReadOnly);
            EXPECT_EQ(modeOf(file("Hosts")), 0444u);
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(file("mounted"), file("Hosts"), reason);
        });
    if (IsSkipped())
        return;
    // The write went through the mount into the file behind it, and the backup is gone.
    EXPECT_EQ(SandboxRoot::read(file("mounted")), "new content\r\n");
    EXPECT_EQ(modeOf(file("mounted")), 0444u);
    // Only the two files remain, so the write in place removed its backup, journal and new-content
    // record after finishing.
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Hosts"), QStringLiteral("mounted")}));
}

TEST_F(ReplacementTest, AWriteInPlaceNeverTakesTheBackupOfAnotherRunningWrite) {
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "half wri");
    // A backup already in place stands for another process's write in place.
    SandboxRoot::write(replacement::backupPathOf(file("Hosts")), "theirs\r\n");
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            // Another process is writing in place: it holds its backup.
            const int held =
                ::open(replacement::backupPathOf(file("Hosts")).toUtf8().constData(), O_RDONLY);
            // The exclusive lock marks that backup as in use: the writer must refuse rather than
            // overwrite it or remove it.
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            const pid_t writer = ::fork();
            if (writer == 0) {
                try {
                    files::replaceContents(file("Hosts"), "mine\r\n");
                } catch (const RuntimeError& failure) {
                    ::_exit(failure.description().contains(QStringLiteral("under way")) ? 0 : 2);
                }
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(writer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            ::close(held);
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(file("mounted"), file("Hosts"), reason);
        });
    if (IsSkipped())
        return;
    // Neither the file behind the mount nor the other write's backup changed.
    EXPECT_EQ(SandboxRoot::read(file("mounted")), "half wri");
    EXPECT_EQ(SandboxRoot::read(replacement::backupPathOf(file("Hosts"))), "theirs\r\n");
}

TEST_F(ReplacementTest, AWriteThatCannotBeMadeSafeIsRefusedWithItsReason) {
    // The folder takes no new file: no temporary file, and no backup for a write in place.
    SandboxRoot::write(file("Hosts"), "old\r\n");
    ::chmod(sandbox.windows().toUtf8().constData(), 0555);
    test::runAsOrdinaryUser(sandbox.path(), [&] {
        try {
            files::replaceContents(file("Hosts"), "new\r\n");
            ADD_FAILURE() << "the file was written without a backup";
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), 70);
            EXPECT_TRUE(failure.description().contains(QStringLiteral("cannot be replaced safely")))
                << failure.description().toStdString();
        }
        EXPECT_EQ(SandboxRoot::read(file("Hosts")), "old\r\n");
    });
    ::chmod(sandbox.windows().toUtf8().constData(), 0755);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

TEST_F(ReplacementTest, ASymbolicLinkIsFollowedAndItsTargetReplacedInItsOwnFolder) {
    const QString real = sandbox.path() + QStringLiteral("/etc");
    QDir().mkpath(real);
    SandboxRoot::write(real + QStringLiteral("/hosts"), "old\r\n");
    ::chmod((real + QStringLiteral("/hosts")).toUtf8().constData(), 0640);
    // One relative link target and one absolute; the relative one resolves against the link's
    // folder, not the working folder.
    for (const QString& target :
         {QStringLiteral("../etc/hosts"), real + QStringLiteral("/hosts")}) {
        // Each round starts from a fresh link.
        QFile::remove(file("Hosts"));
        ASSERT_TRUE(QFile::link(target, file("Hosts")));
        files::replaceContents(file("Hosts"), "new " + target.toUtf8() + "\r\n",
                               files::Archive | files::ReadOnly);
        // The link still points at the real file: the target was replaced in etc, beside itself,
        // not beside the link.
        EXPECT_EQ(QFileInfo(file("Hosts")).symLinkTarget(), real + QStringLiteral("/hosts"));
        EXPECT_EQ(SandboxRoot::read(real + QStringLiteral("/hosts")),
                  "new " + target.toUtf8() + "\r\n");
        // ReadOnly turns 0640 into 0440, clearing the write bits and keeping the rest.
        EXPECT_EQ(modeOf(real + QStringLiteral("/hosts")), 0440u);
        // Hidden is included so a leftover temporary file, whose name starts with a dot, would
        // show up.
        EXPECT_EQ(QDir(real).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("hosts")});
        ::chmod((real + QStringLiteral("/hosts")).toUtf8().constData(), 0640);
    }
}

TEST_F(ReplacementTest, LeftoverTemporaryFilesAreRemovedUnlessARunningSaveHoldsThem) {
    const QByteArray dead = QByteArray::number(endedProcess());
    const QByteArray self = QByteArray::number(::getpid());
    struct Case {
        QByteArray name;
        bool held; // locked by an open save
        bool removed;
    };
    // Names follow .Hosts.fleetpath-<pid>.<six characters>. A file is removed when its pid has
    // ended, or is this process and nobody holds a lock on it. A held lock, the live pid 1,
    // another naming pattern, another file's name, or a suffix of other than six characters all
    // keep the file.
    const Case cases[] = {
        {".Hosts.fleetpath-" + dead + ".a1B2c3", false, true},
        {".Hosts.fleetpath-" + self + ".d4E5f6", false, true},
        {".Hosts.fleetpath-" + self + ".g7H8i9", true, false},
        {".Hosts.fleetpath-1.j0K1l2", false, false}, // a live process still between its steps
        {".Hosts.XYZ123", false, false},             // not the program's own
        {".Other.fleetpath-" + dead + ".m3N4o5", false, false},
        {".Hosts.fleetpath-" + dead + ".toolong7", false, false},
    };
    SandboxRoot::write(file("Hosts"), "old\r\n");
    std::vector<int> locks;
    for (const Case& c : cases) {
        SandboxRoot::write(file(c.name.constData()), "partial");
        if (c.held) {
            // The lock stays held on its own descriptor for the whole replacement, like a save
            // still writing.
            locks.push_back(::open(file(c.name.constData()).toUtf8().constData(), O_RDONLY));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    // Cleaning up leftovers is part of replaceContents, so this one call decides every case.
    files::replaceContents(file("Hosts"), "new\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(file(c.name.constData())), !c.removed) << c.name.toStdString();
    for (const int fd : locks)
        ::close(fd);
}

TEST_F(ReplacementTest, ABackupHeldByARunningWriteIsLeftAlone) {
    SandboxRoot::write(file("Hosts"), "half");
    SandboxRoot::write(replacement::backupPathOf(file("Hosts")), "old\r\n");
    const int held =
        ::open(replacement::backupPathOf(file("Hosts")).toUtf8().constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The backup is locked, so recover must change nothing even though Hosts looks torn.
    replacement::recover(file("Hosts"));
    ::close(held);
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "half");
    EXPECT_EQ(SandboxRoot::read(replacement::backupPathOf(file("Hosts"))), "old\r\n");
}

// An interrupted write in place is followed by its journal, whatever the time: only a file
// that the write tore gets the old content back; a whole file, old or new, keeps its content
// and gets back a mode the write gave it; a file that others changed afterwards is kept, and
// the backup is set aside with a report. No backup is ever put back over a whole file.
TEST_F(ReplacementTest, AnInterruptedWriteInPlaceIsPutRightByItsJournal) {
    const QByteArray old("127.0.0.1 localhost\r\n1.1.1.1\tkeep\t# - Ombrel Fleetpath\r\n");
    // Both differ from the old content soon after their first line.
    const QByteArray longer = "127.0.0.1 localhost\r\n2.2.2.2\tnew\t# - Ombrel Fleetpath\r\n"
                              "3.3.3.3\tmore\t# - Ombrel Fleetpath\r\n";
    const QByteArray shorter("10.9.9.9\tshort\t#\r\n");
    // A cut point five bytes beyond the old length, so the torn file is longer than the old
    // content.
    const qsizetype past = old.size() + 5;
    // Which records are left beside the interrupted write: all of them, no journal or new-content
    // record, no new-content record or backup, or a backup whose bytes differ from the journal.
    enum Records { AllRecords, NoJournal, NoBackup, DamagedBackup };
    struct Case {
        const char* what;
        test::InterruptedWrite write;
        Records records;
        std::optional<QByteArray> editedLater; // written whole by others after the kill
        QByteArray expected;
        mode_t mode;
        bool reported;
    };
    // The third InterruptedWrite value counts the new bytes that reached the file before the kill;
    // -1 stands for a write that finished, as the case names show.
    const Case cases[] = {
        {"cut short", {old, longer, 30}, AllRecords, {}, old, 0444, false},
        {"cut short past the old length", {old, longer, past}, AllRecords, {}, old, 0444, false},
        {"cut short before a shorter length was set",
         {old, shorter, shorter.size()},
         AllRecords,
         {},
         old,
         0444,
         false},
        {"killed before the first byte", {old, longer, 0}, AllRecords, {}, old, 0444, false},
        {"finished but not tidied", {old, longer, -1}, AllRecords, {}, longer, 0444, false},
        {"finished, then given a mode by others",
         {old, longer, -1, 0444, 0444, 0600},
         AllRecords,
         {},
         longer,
         0600,
         false},
        {"changed by others afterwards",
         {old, longer, 30},
         AllRecords,
         "edited later\r\n",
         "edited later\r\n",
         0644,
         true},
        {"torn, then added to by others",
         {old, longer, 30},
         AllRecords,
         test::InterruptedWrite{old, longer, 30}.torn() + "# x\n",
         test::InterruptedWrite{old, longer, 30}.torn() + "# x\n",
         0644,
         true},
        {"torn, with a backup that does not match its journal",
         {old, longer, 30},
         DamagedBackup,
         {},
         test::InterruptedWrite{old, longer, 30}.torn(),
         0644,
         true},
        {"killed while its records were removed, then changed by others",
         {old, longer, -1},
         NoBackup,
         "edited later\r\n",
         "edited later\r\n",
         0644,
         false},
        {"killed before its journal was written",
         {old, longer, 0},
         NoJournal,
         {},
         old,
         0644,
         false},
        {"killed before its journal, then changed by others",
         {old, longer, 0},
         NoJournal,
         "edited later\r\n",
         "edited later\r\n",
         0644,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyFolder();
        // Leaves Hosts, and the records the killed write would have left, in the folder.
        c.write.leaveAt(file("Hosts"));
        if (c.records == NoJournal) {
            QFile::remove(replacement::journalPathOf(file("Hosts")));
            QFile::remove(replacement::newContentPathOf(file("Hosts")));
        }
        if (c.records == NoBackup) {
            QFile::remove(replacement::newContentPathOf(file("Hosts")));
            QFile::remove(replacement::backupPathOf(file("Hosts")));
        }
        if (c.records == DamagedBackup)
            SandboxRoot::write(replacement::backupPathOf(file("Hosts")), "damaged");
        // Others rewrite Hosts whole after the kill, after any record has been removed.
        if (c.editedLater)
            SandboxRoot::write(file("Hosts"), *c.editedLater);

        bool reported = false;
        try {
            // recover throws only to report a kept file; the content and mode checks below apply
            // either way.
            replacement::recover(file("Hosts"));
        } catch (const RuntimeError& failure) {
            reported = true;
            EXPECT_TRUE(failure.description().contains(QStringLiteral("changed afterwards")))
                << failure.description().toStdString();
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(SandboxRoot::read(file("Hosts")), c.expected);
        EXPECT_EQ(modeOf(file("Hosts")), c.mode);
        QStringList left = {QStringLiteral("Hosts")};
        // A report means the backup was set aside as Hosts.fleetpath-kept.
        if (c.reported)
            left.append(QStringLiteral("Hosts.fleetpath-kept"));
        // Beyond Hosts and a kept backup, no record may remain in any case.
        EXPECT_EQ(folderNames(), left);
    }
}

// A journal is read as it was written by earlier versions, byte for byte: the digests are
// XXH3-128, high half first, as `xxhsum -H2` prints them (the empty content's is
// 99aa06d3014798d86001c324468d497f). A journal whose digests the recovery reads otherwise
// matches neither content, and the torn file would be kept with a report.
TEST_F(ReplacementTest, AJournalOfAKnownDigestIsUnderstood) {
    const QByteArray old = "127.0.0.1 localhost\n";
    const QByteArray next = "127.0.0.1 localhost\n10.0.0.1\tsite\t#\n";
    // Fixed journal: a header line, then for old and new content the size in bytes (20 and 36),
    // the digest and the mode in octal.
    const QByteArray journal = "fleetpath replacement journal 1\n"
                               "old 20 e74903c4de51357f0a857d1345a0e214 444\n"
                               "new 36 034ecc3c93cdbf2bbe7c44611fade023 644\n";
    struct Case {
        const char* what;
        qsizetype written;
        QByteArray expected;
        mode_t mode;
    };
    // At 25 of 36 bytes the file matches neither digest and is torn, so the old content comes back
    // with mode 0444. At -1 it matches the new digest and keeps 0644.
    const Case cases[] = {
        {"torn: the old content comes back", 25, old, 0444},
        {"finished: the new content stays", -1, next, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyFolder();
        // The journal InterruptedWrite leaves is replaced at once by the fixed one, so recovery
        // has only these digests to match.
        test::InterruptedWrite{old, next, c.written, 0444, 0644}.leaveAt(file("Hosts"));
        SandboxRoot::write(replacement::journalPathOf(file("Hosts")), journal);
        EXPECT_NO_THROW(replacement::recover(file("Hosts")));
        EXPECT_EQ(SandboxRoot::read(file("Hosts")), c.expected);
        EXPECT_EQ(modeOf(file("Hosts")), c.mode);
        EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
    }
}

TEST_F(ReplacementTest, TheBackupSetAsideHoldsTheContentFromBeforeTheWrite) {
    const test::InterruptedWrite write{"old\r\n", "new\r\n", 2};
    write.leaveAt(file("Hosts"));
    SandboxRoot::write(file("Hosts"), "edited\r\n");
    SandboxRoot::write(file("Hosts.fleetpath-kept"), "kept before");
    // Hosts was edited after the interrupted write, so recover keeps the edit and throws to report
    // it.
    EXPECT_THROW(replacement::recover(file("Hosts")), RuntimeError);
    EXPECT_EQ(SandboxRoot::read(file("Hosts.fleetpath-kept")), "kept before");
    // Hosts.fleetpath-kept is already taken, so the backup goes to Hosts.fleetpath-kept-2 and the
    // earlier file is untouched.
    EXPECT_EQ(SandboxRoot::read(file("Hosts.fleetpath-kept-2")), "old\r\n");
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "edited\r\n");
}

TEST_F(ReplacementTest, AJournalHeldByARunningWriteIsLeftAlone) {
    const test::InterruptedWrite write{"old\r\n", "new content\r\n", 3};
    write.leaveAt(file("Hosts"));
    const int held =
        ::open(replacement::journalPathOf(file("Hosts")).toUtf8().constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The journal is locked, so recover treats the write as still running and changes nothing.
    replacement::recover(file("Hosts"));
    // While the lock is held, leftoversOf also reports nothing.
    EXPECT_EQ(replacement::leftoversOf(file("Hosts")), replacement::Leftovers::None);
    ::close(held);
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), write.torn());
    // Hosts and all the write's records are still there, four entries in all.
    EXPECT_EQ(folderNames().size(), 4);
    // Once the lock is gone, the same files count as an interrupted write.
    EXPECT_EQ(replacement::leftoversOf(file("Hosts")), replacement::Leftovers::InterruptedWrite);
}

// A content that fails part-way, as the helper's input does at a NUL byte, changes nothing.
TEST_F(ReplacementTest, ContentThatFailsPartWayChangesNothing) {
    class FailingSource final : public replacement::Source {
    public:
        qsizetype read(char* buffer, qsizetype capacity) override {
            // Hands out 'n' bytes, filling each buffer to capacity, until 300000 have been given;
            // the next read throws.
            if (m_given >= 300000)
                throw RuntimeError(5, QStringLiteral("refused"));
            std::fill(buffer, buffer + capacity, 'n');
            m_given += capacity;
            return capacity;
        }

    private:
        qsizetype m_given = 0;
    };
    SandboxRoot::write(file("Hosts"), "old\r\n");
    FailingSource content;
    // The failure comes after 300000 bytes have been read, yet Hosts and the folder must be
    // exactly as before.
    EXPECT_THROW(replacement::replace(file("Hosts"), content), RuntimeError);
    EXPECT_EQ(SandboxRoot::read(file("Hosts")), "old\r\n");
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("Hosts")});
}

// A write in place streams its content: however large, it ends whole with no records left.
TEST_F(ReplacementTest, AWriteInPlaceOfSeveralMegabytesEndsWholeWithoutRecords) {
    QByteArray content;
    // Numbered host lines repeat until the content passes 5 MiB, far more than one buffer of a
    // streamed write.
    for (int i = 0; content.size() < 5 * 1024 * 1024; ++i)
        content += "10.0.0." + QByteArray::number(i % 256) + "\thost" + QByteArray::number(i) +
                   "\t# - Ombrel Fleetpath\r\n";
    SandboxRoot::write(file("Hosts"), "old\r\n");
    SandboxRoot::write(file("mounted"), "mounted\r\n");
    test::runAsOrdinaryUser(
        sandbox.path(),
        [&] {
            files::replaceContents(file("Hosts"), content, files::Archive | files::ReadOnly);
            EXPECT_EQ(SandboxRoot::read(file("Hosts")), content);
        },
        [&](QString& reason) {
            return test::bindOverInOwnMountNamespace(file("mounted"), file("Hosts"), reason);
        });
    if (IsSkipped())
        return;
    // The content reached the file behind the mount with mode 0444, and only the two files remain,
    // with no record left.
    EXPECT_EQ(SandboxRoot::read(file("mounted")), content);
    EXPECT_EQ(modeOf(file("mounted")), 0444u);
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Hosts"), QStringLiteral("mounted")}));
}

// Leftovers are told from the folder alone, so that an ordinary user's program can tell them
// beside a file it may not write.
TEST_F(ReplacementTest, LeftoversAreToldFromTheFolderAlone) {
    using replacement::Leftovers;
    const QByteArray dead = QByteArray::number(endedProcess());
    struct Case {
        const char* what;
        std::function<void()> leave;
        Leftovers expected;
    };
    // A temporary file of an ended pid is a leftover; pid 1 is live, so its file is not. A backup
    // alone still counts as an interrupted write, and records of Other do not count for Hosts.
    const Case cases[] = {
        {"nothing", [] {}, Leftovers::None},
        {"a temporary file of an ended save",
         [&] {
             SandboxRoot::write(file((".Hosts.fleetpath-" + dead + ".a1B2c3").constData()), "x");
         },
         Leftovers::Temporaries},
        {"a temporary file of a live process",
         [&] { SandboxRoot::write(file(".Hosts.fleetpath-1.a1B2c3"), "x"); }, Leftovers::None},
        {"an interrupted write in place",
         [&] {
             test::InterruptedWrite{"old\r\n", "new\r\n", 2}.leaveAt(file("Hosts"));
         },
         Leftovers::InterruptedWrite},
        {"a backup alone",
         [&] { SandboxRoot::write(replacement::backupPathOf(file("Hosts")), "old\r\n"); },
         Leftovers::InterruptedWrite},
        {"another file's leftovers",
         [&] {
             test::InterruptedWrite{"a", "b", 0}.leaveAt(file("Other"));
         },
         Leftovers::None},
    };
    // As root, the folders stay root's but are opened to reading, so the ordinary user can list
    // them without writing.
    if (::geteuid() == 0) {
        // The folder and its files stay root's; the ordinary user may only look.
        ::chmod(sandbox.path().toUtf8().constData(), 0755);
        ::chmod(sandbox.windows().toUtf8().constData(), 0755);
    }
    for (const Case& c : cases) {
        emptyFolder();
        // Hosts is written again each round, since emptyFolder removed it.
        SandboxRoot::write(file("Hosts"), "old\r\n");
        c.leave();
        // The ordinary user cannot write Hosts or its folder, so leftoversOf must reach its answer
        // by reading the folder alone.
        test::runAsOrdinaryUser(sandbox.home(), [&] {
            EXPECT_EQ(replacement::leftoversOf(file("Hosts")), c.expected) << c.what;
        });
    }
}

} // namespace
} // namespace fp
