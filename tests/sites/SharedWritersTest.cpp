#include "hostshelper/Session.h"
#include "platform/ContentDigest.h"
#include "platform/Replacement.h"
#include "platform/WriteLock.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"
#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fp::sites {
namespace {

namespace request = HostsRequest;
using namespace std::chrono_literals;

class SharedWritersTest : public test::ProgramFixture {
protected:
    void TearDown() override { platform::HostsWriteLock::setWait(m_wait); }

    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    QByteArray hostsContent() const { return test::SandboxRoot::read(hosts()); }

    // Runs `work` in `writers` child processes at once; true when every child ended with 0.
    template <class Work> static bool inParallel(int writers, Work&& work) {
        std::vector<pid_t> children;
        for (int writer = 0; writer < writers; ++writer) {
            const pid_t child = ::fork();
            if (child == 0) {
                int status = 0;
                try {
                    work(writer);
                } catch (...) {
                    status = 1;
                }
                ::_exit(status);
            }
            children.push_back(child);
        }
        bool allWell = true;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            allWell = allWell && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return allWell;
    }

    static QString hostOf(int writer, int entry) {
        return QStringLiteral("w%1-site%2.example").arg(writer).arg(entry);
    }

    // Two writers each add `kEach` entries at once; the number of entries missing afterwards.
    int missingAfterTwoWriters() const {
        EXPECT_TRUE(inParallel(2, [](int writer) {
            for (int entry = 0; entry < kEach; ++entry)
                HostsFile::append(QStringLiteral("192.0.2.%1").arg(writer + 1),
                                  hostOf(writer, entry), QString());
        }));
        const QByteArray content = hostsContent();
        int missing = 0;
        for (int writer = 0; writer < 2; ++writer)
            for (int entry = 0; entry < kEach; ++entry)
                missing += !content.contains('\t' + hostOf(writer, entry).toUtf8() + '\t');
        return missing;
    }
    static constexpr int kEach = 60;

private:
    std::chrono::milliseconds m_wait = platform::HostsWriteLock::wait();
};

// Two writers adding at once each get every acknowledged entry into the file: a small file
// takes additions at its end, a large one near its top by a replacement of the whole file.
TEST_F(SharedWritersTest, TwoWritersAddingAtOnceLoseNothing) {
    for (const int lines : {20, 1500}) {
        SCOPED_TRACE(lines);
        test::SandboxRoot::write(hosts(), test::largeHostsFile(lines, test::LargeHosts::Mixed));
        EXPECT_EQ(missingAfterTwoWriters(), 0);
    }
}

// The same where the file is a mount point that cannot be renamed over (a container's
// /etc/hosts): every large addition is written in place under its journal.
TEST_F(SharedWritersTest, TwoWritersAddingAtOnceToABindMountedFileLoseNothing) {
    const QString source = sandbox.path() + QStringLiteral("/mounted-hosts");
    test::SandboxRoot::write(source, test::largeHostsFile(1500, test::LargeHosts::Mixed));
    test::SandboxRoot::write(hosts(), {});
    test::runInChildProcess([&] { EXPECT_EQ(missingAfterTwoWriters(), 0); },
                            [&](QString& reason) {
                                return test::bindOverInOwnMountNamespace(source, hosts(), reason);
                            });
}

// A save decided on content the file no longer holds is refused, whichever writer changed it
// and however soon: the check is made under the writers' lock, right before the write.
TEST_F(SharedWritersTest, ASaveFromAListThatNoLongerShowsTheFileWritesNothing) {
    test::SandboxRoot::write(hosts(), "127.0.0.1 localhost\n1.1.1.1\ta\t# - Ombrel Fleetpath\n");
    HostsStore store;
    SiteListModel list;
    ASSERT_TRUE(store.Fill_List(list));
    list.removeSite(1);
    HostsFile::append(QStringLiteral("2.2.2.2"), QStringLiteral("b"), QString());
    const QByteArray added = hostsContent();

    EXPECT_EQ(store.Save_Urls(list), HostsStore::SaveOutcome::FileChanged);
    EXPECT_EQ(hostsContent(), added);
    EXPECT_EQ(errorReports(), 0);
}

// The helper's side of the same rule: a save names the content it was decided on (and the
// file's stamp then), and the helper writes only over exactly that.
TEST_F(SharedWritersTest, TheHelperSavesOnlyOverTheContentTheSaveWasDecidedOn) {
    const QByteArray old = "127.0.0.1 localhost\n";
    test::SandboxRoot::write(hosts(), old);
    struct MemoryInput final : hostshelper::Input {
        QByteArray bytes;
        qsizetype read(char* buffer, qsizetype capacity) override {
            const qsizetype n = std::min(capacity, bytes.size());
            std::memcpy(buffer, bytes.constData(), static_cast<size_t>(n));
            bytes.remove(0, n);
            return n;
        }
    };
    const auto saveOver = [&](const FileFingerprint& read) {
        MemoryInput input;
        const QByteArray content = "127.0.0.1 localhost\n10.0.0.1\tsaved\t#\n";
        input.bytes =
            request::encode({request::Operation::Save,
                             content,
                             {read.size(), read.digest(), read.stamp(), read.stampDecides()}})
                .join();
        QByteArray reply;
        hostshelper::serve(input,
                           {[&](const QByteArray& line) { reply = line; }, [](const QString&) {}},
                           QStringLiteral("test"));
        return reply;
    };
    // Other content: refused, whether the digest or a stamp from before decides.
    const FileFingerprint before = HostsFile::read().fingerprint;
    test::SandboxRoot::write(hosts() + QStringLiteral(".new"), "127.0.0.1 localhost\n0.0.0.0 x\n");
    QFile::remove(hosts());
    QFile::rename(hosts() + QStringLiteral(".new"), hosts());
    const QByteArray changed = hostsContent();
    EXPECT_EQ(saveOver(before), request::changedReply());
    EXPECT_EQ(
        saveOver(FileFingerprint::handedOver(before.stamp(), before.size(), before.digest(), true)),
        request::changedReply());
    EXPECT_EQ(hostsContent(), changed);
    // What the file holds: written.
    EXPECT_EQ(saveOver(HostsFile::read().fingerprint), request::okReply());
    EXPECT_EQ(hostsContent(), "127.0.0.1 localhost\n10.0.0.1\tsaved\t#\n");
}

// A writer that takes no lock (an editor) and replaces the file while a new content is being
// made: the new content does not take its place.
TEST_F(SharedWritersTest, AReplacementIsAbandonedWhenTheFileChangedWhileItWasMade) {
    test::SandboxRoot::write(hosts(), "old\n");
    const auto stamp = platform::files::stampOf(hosts());
    ASSERT_TRUE(stamp);
    struct EditedMeanwhile final : platform::replacement::Source {
        QString path;
        bool done = false;
        qsizetype read(char* buffer, qsizetype capacity) override {
            if (done)
                return 0;
            // An editor saves as many do: a new file renamed over the old one.
            test::SandboxRoot::write(path + QStringLiteral(".edit"), "edited\n");
            QFile::remove(path);
            QFile::rename(path + QStringLiteral(".edit"), path);
            done = true;
            std::memcpy(buffer, "new\n", std::min<qsizetype>(capacity, 4));
            return 4;
        }
    } content;
    content.path = hosts();
    EXPECT_THROW(
        platform::replacement::replace(hosts(), content, std::nullopt,
                                       [&] { return platform::files::stampOf(hosts()) == stamp; }),
        platform::replacement::TargetChanged);
    EXPECT_EQ(hostsContent(), "edited\n");
}

// A writer whose span does not end in time is told so plainly, and writes nothing; once the
// other's span ends it goes ahead.
TEST_F(SharedWritersTest, AWriterWaitsABoundedTimeForAnotherWritersSpan) {
    test::SandboxRoot::write(hosts(), "127.0.0.1 localhost\n");
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const platform::HostsWriteLock lock;
        char c = 'x';
        (void)!::write(fromChild[1], &c, 1);
        (void)!::read(toChild[0], &c, 1); // held until told
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);

    platform::HostsWriteLock::setWait(30ms);
    try {
        HostsFile::append(QStringLiteral("2.2.2.2"), QStringLiteral("b"), QString());
        ADD_FAILURE() << "written while another writer held the lock";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 75);
        EXPECT_TRUE(failure.description().contains(
            QStringLiteral("another program is changing the hosts file")))
            << failure.description().toStdString();
    }
    EXPECT_EQ(hostsContent(), "127.0.0.1 localhost\n");

    (void)!::write(toChild[1], &c, 1);
    ::waitpid(holder, nullptr, 0);
    HostsFile::append(QStringLiteral("2.2.2.2"), QStringLiteral("b"), QString());
    EXPECT_TRUE(hostsContent().endsWith("2.2.2.2\tb\t# - Ombrel Fleetpath\n"));
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

// A restore puts the other list's content in the hosts file's place with the hosts file's own
// mode; a link as the other list is followed for its content, and only the link goes.
TEST_F(SharedWritersTest, ARestoreGivesTheHostsFileTheOtherListsContentAndKeepsItsMode) {
    const QString other = sandbox.windows() + QStringLiteral("/Hosts.lit");
    const QString elsewhere = sandbox.path() + QStringLiteral("/private-list");
    struct Case {
        const char* what;
        bool link;
    };
    for (const Case c : {Case{"a file", false}, Case{"a link to a file elsewhere", true}}) {
        SCOPED_TRACE(c.what);
        test::SandboxRoot::write(hosts(), "127.0.0.1 localhost\n");
        ::chmod(hosts().toUtf8().constData(), 0444);
        const QString listFile = c.link ? elsewhere : other;
        test::SandboxRoot::write(listFile, "127.0.0.1 localhost\n10.0.0.1\tkept\t#\n");
        ::chmod(listFile.toUtf8().constData(), 0640);
        if (c.link) {
            ASSERT_TRUE(QFile::link(elsewhere, other));
        }

        HostsFile::restoreOtherList();

        struct stat info {};
        ASSERT_EQ(::lstat(hosts().toUtf8().constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(hostsContent(), "127.0.0.1 localhost\n10.0.0.1\tkept\t#\n");
        EXPECT_FALSE(QFileInfo(other).exists() || QFileInfo(other).isSymLink());
        EXPECT_EQ(QFileInfo::exists(elsewhere), c.link);
        QFile::remove(elsewhere);
    }
}

} // namespace
} // namespace fp::sites
