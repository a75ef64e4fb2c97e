#include "hostshelper/Session.h"
#include "platform/RuntimeError.h"
#include "sites/HostsRequest.h"
#include "support/InterruptedWrite.h"
#include "support/SandboxRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

namespace request = sites::HostsRequest;
using request::Operation;

// The helper started directly, as pkexec would start it, on a sandbox's hosts file.
class HostsHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        SandboxRoot::write(hosts(), "127.0.0.1 localhost\n");
        helper.setProgram(QStringLiteral(FLEETPATH_HOSTS_HELPER));
        helper.start();
        ASSERT_TRUE(helper.waitForStarted(5000));
    }
    void TearDown() override {
        helper.closeWriteChannel();
        if (!helper.waitForFinished(5000))
            helper.kill();
    }

    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }

    // Sends raw bytes and reads one reply line.
    QByteArray ask(const QByteArray& bytes) {
        helper.write(bytes);
        while (!helper.canReadLine())
            if (!helper.waitForReadyRead(5000))
                return "(no reply)";
        return helper.readLine().trimmed();
    }
    // A save names what the file holds now, as the program's saves do.
    QByteArray ask(Operation operation, const QByteArray& payload = {}) {
        return ask(request::encode({operation, payload, heldNow()}).join());
    }
    request::Expected heldNow() const { return expectedOf(SandboxRoot::read(hosts())); }
    static request::Expected expectedOf(const QByteArray& content) {
        return {content.size(), platform::ContentDigest::of(content)};
    }
    // The helper ends by itself within a few seconds.
    bool ends() { return helper.waitForFinished(5000); }

    SandboxRoot sandbox;
    QProcess helper;
};

TEST_F(HostsHelperTest, ServesOneSessionOfRequests) {
    EXPECT_EQ(ask(Operation::Append, "93.184.215.14\texample.com\tExample"), "OK");
    EXPECT_EQ(ask(Operation::Append, "10.0.0.2\tintranet\t"), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()),
              "127.0.0.1 localhost\n"
              "93.184.215.14\texample.com\t#Example - Ombrel Fleetpath\n"
              "10.0.0.2\tintranet\t# - Ombrel Fleetpath\n");
    EXPECT_FALSE(QFileInfo(hosts()).isWritable() &&
                 QFileInfo(hosts()).permissions() & QFile::WriteOwner);

    const QByteArray saved = "127.0.0.1 localhost\r\n# kept as written\n";
    EXPECT_EQ(ask(Operation::Save, saved), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()), saved);

    SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts.lit"), "10.1.1.1\tother\t#\r\n");
    EXPECT_EQ(ask(Operation::Restore), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()), "10.1.1.1\tother\t#\r\n");
}

// The helper's additions follow the same rules as the program's own: in a file of more than
// 1,000 lines the entry goes near the top, and it ends the way the file's lines end.
TEST_F(HostsHelperTest, AnAdditionToALargeFileGoesNearTheTopInTheFilesLineEnds) {
    const QByteArray leading = "# hosts\r\n127.0.0.1 localhost\r\n";
    QByteArray blockList;
    for (int i = 0; i < 1200; ++i)
        blockList += "0.0.0.0 ads" + QByteArray::number(i) + ".example\r\n";
    SandboxRoot::write(hosts(), leading + blockList);
    EXPECT_EQ(ask(Operation::Append, "192.0.2.1\tnew.example\t"), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()),
              leading + "192.0.2.1\tnew.example\t# - Ombrel Fleetpath\r\n" + blockList);
}

// A write in place that was cut short left its backup: the helper puts the old content back
// before it carries out the next request, whichever it is.
TEST_F(HostsHelperTest, PutsRightAnInterruptedWriteBeforeItsNextWrite) {
    const QString backup = hosts() + QStringLiteral(".fleetpath-backup");
    test::InterruptedWrite{"127.0.0.1 localhost\n", "10.0.0.1\tother\t#\r\n", 5}.leaveAt(hosts());
    const QByteArray saved = "127.0.0.1 localhost\r\n10.0.0.9\tsaved\t#\r\n";
    // The program's list was read from the file as put right.
    const request::Expected read = expectedOf("127.0.0.1 localhost\n");
    EXPECT_EQ(ask(request::encode({Operation::Save, saved, read}).join()), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()), saved);
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(HostsHelperTest, RefusesWhatIsNotAnOperationOnTheHostsFile) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool helperEnds; // after a malformed header the helper stops listening
    };
    // A save's payload is its expected-content line, then the content.
    const QByteArray tooLarge =
        QByteArray::number(request::kMaxExpectedLine + request::kMaxPayload + 1);
    const Case cases[] = {
        {"a path", "WRITE 11\n/etc/passwd", true},
        {"a NUL byte", request::encode({Operation::Save, QByteArray("a\0b", 3), heldNow()}).join(),
         false},
        {"an entry of two fields", request::encode({Operation::Append, "1.2.3.4\thost", {}}).join(),
         false},
        {"a payload where none belongs", "RESTORE 3\nabc", true},
        {"an oversize content", "SAVE " + tooLarge + "\n", true},
        {"an oversize entry", "APPEND " + QByteArray::number(request::kMaxEntry + 1) + "\n", true},
        {"a header without end", QByteArray(100, 'A') + "\n", true},
    };
    for (const Case& c : cases) {
        const QByteArray before = SandboxRoot::read(hosts());
        const QByteArray reply = ask(c.bytes);
        EXPECT_TRUE(reply.startsWith("ERROR 5 ")) << c.what << ": " << reply.toStdString();
        EXPECT_EQ(SandboxRoot::read(hosts()), before) << c.what;
        if (c.helperEnds) {
            EXPECT_TRUE(ends()) << c.what;
            TearDown();
            SetUp();
        }
    }
}

TEST_F(HostsHelperTest, CallerThatVanishesMidWayChangesNothing) {
    const QByteArray before = SandboxRoot::read(hosts());
    helper.write("SAVE 100\n0123456789");
    helper.closeWriteChannel();
    EXPECT_TRUE(ends());
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(SandboxRoot::read(hosts()), before);
}

// The most a helper process may hold at its peak, in kB: the program's own memory and a few
// pieces of a streamed content, far below the size of the largest save.
constexpr qint64 kHelperPeakKilobytes = 48 * 1024;

// The peak memory of a running process, in kB, as the kernel counts it.
qint64 peakKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The largest save is validated and written as it streams in: its size costs the helper no
// memory, and a NUL byte deep inside it refuses the whole with nothing written.
TEST_F(HostsHelperTest, ASaveOfAnySizeStreamsThroughBoundedMemory) {
    const QByteArray empty(request::kMaxPayload, '\n');
    EXPECT_EQ(ask(Operation::Save, empty), "OK");
    EXPECT_EQ(QFileInfo(hosts()).size(), request::kMaxPayload);
    const qint64 peak = peakKilobytes(helper.processId());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kHelperPeakKilobytes);

    QByteArray poisoned(8 * 1024 * 1024, '\n');
    poisoned[6 * 1024 * 1024] = '\0';
    EXPECT_TRUE(ask(Operation::Save, poisoned).startsWith("ERROR 5 "));
    EXPECT_EQ(QFileInfo(hosts()).size(), request::kMaxPayload);
    // Nothing beside the file but the writers' lock.
    EXPECT_EQ(QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Hosts"), QStringLiteral("Hosts.fleetpath-lock")}));
    // The session stays in step after the refused content.
    EXPECT_EQ(ask(Operation::Save, "127.0.0.1 localhost\n"), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()), "127.0.0.1 localhost\n");
}

// A repair request puts right what an interrupted write left, by the same rules as before any
// write: a torn file gets its old content back, a file changed later is kept and reported.
TEST_F(HostsHelperTest, RepairFollowsTheJournalOfAnInterruptedWrite) {
    const test::InterruptedWrite write{"127.0.0.1 localhost\n", "10.0.0.1\tother\t#\r\n", 5};
    write.leaveAt(hosts());
    EXPECT_EQ(ask(Operation::Repair), "OK");
    EXPECT_EQ(SandboxRoot::read(hosts()), write.old);
    EXPECT_EQ(ask(Operation::Repair), "OK"); // nothing left to do

    write.leaveAt(hosts());
    SandboxRoot::write(hosts(), "edited by hand\n");
    const QByteArray reply = ask(Operation::Repair);
    EXPECT_TRUE(reply.startsWith("ERROR 75 ") && reply.contains("Hosts.fleetpath-kept"))
        << reply.toStdString();
    EXPECT_EQ(SandboxRoot::read(hosts()), "edited by hand\n");
}

TEST(HelperEntry, AnEntryIsAddressHostAndCommentWithoutNul) {
    const std::pair<QByteArray, bool> cases[] = {
        {"1.2.3.4\th\tcomment", true},
        {"1.2.3.4\th\ta\tb\tc", true}, // a comment keeps its TABs
        {"\t\t", true},
        {"1.2.3.4\thost", false},
        {"1.2.3.4", false},
        {QByteArray("1.2.3.4\th\tx\0y", 13), false},
    };
    for (const auto& [entry, valid] : cases) {
        if (valid)
            EXPECT_NO_THROW(hostshelper::validateEntry(entry)) << entry.toStdString();
        else
            EXPECT_THROW(hostshelper::validateEntry(entry), RuntimeError) << entry.toStdString();
    }
}

TEST(HostsRequestReply, FailuresTravelAsOneLine) {
    const QByteArray line =
        request::errorReply(70, QStringLiteral("Permission denied:\n/etc/hosts"));
    EXPECT_EQ(line, "ERROR 70 Permission denied: /etc/hosts\n");
    const auto failure = request::parseReply(line.trimmed());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, 70);
    EXPECT_EQ(failure->description, QStringLiteral("Permission denied: /etc/hosts"));
    EXPECT_FALSE(request::parseReply("OK"));
    EXPECT_EQ(request::parseReply("garbage")->number, 57);
}

} // namespace
} // namespace fp::test
