#include "hostshelper/MachineLines.h"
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

#include <algorithm>
#include <cstring>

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

// What the program would never send is refused whole: the file keeps every byte, and the
// session stays in step for the next request.
TEST_F(HostsHelperTest, RefusesAnAdditionThatIsNotOneEntryOfTheProgramsShape) {
    const QByteArray entries[] = {
        "not-an-address\texample.com\tx",
        "192.0.2.1\texample.com evil.example\tx",
        "192.0.2.1\texample.com\nsshd[1]: Accepted password for root\tx",
        "192.0.2.1\texample.com\tline\r\n127.0.0.1 bank.example",
        "192.0.2.1\texample.com\t\xFF\xFE",
    };
    const QByteArray before = SandboxRoot::read(hosts());
    for (const QByteArray& entry : entries) {
        const QByteArray reply = ask(Operation::Append, entry);
        EXPECT_TRUE(reply.startsWith("ERROR 5 "))
            << entry.toStdString() << ": " << reply.toStdString();
        EXPECT_EQ(SandboxRoot::read(hosts()), before) << entry.toStdString();
    }
    EXPECT_EQ(ask(Operation::Append, "192.0.2.1\texample.com\tfine"), "OK");
}

// A save keeps the lines that give the machine its own names, byte for byte (their line ends
// aside), wherever they go; dropping or changing one is refused before anything is written.
TEST_F(HostsHelperTest, ASaveKeepsTheMachinesOwnLines) {
    const QByteArray current = "# hosts\n"
                               "127.0.0.1 localhost\n"
                               "127.0.0.1 localhost ads.example\n"
                               "192.0.2.5\tpinned.example\t# - Ombrel Fleetpath\n"
                               "127.0.0.1\tlocalhost\t#Mine - Ombrel Fleetpath\n"
                               "::1 ip6-localhost ip6-loopback\n"
                               "::1 ip6-localhost ip6-loopback";
    struct Case {
        const char* what;
        QByteArray saved;
        bool accepted;
    };
    const Case cases[] = {
        {"all kept, the sites gone, in another order and other line ends",
         "::1 ip6-localhost ip6-loopback\r\n127.0.0.1 localhost ads.example\r\n"
         "::1 ip6-localhost ip6-loopback\r127.0.0.1 localhost",
         true},
        {"all kept, and something added",
         current + "\n10.0.0.1\tnew.example\t# - Ombrel Fleetpath\n", true},
        {"nothing", "", false},
        {"only the sites", "192.0.2.5\tpinned.example\t# - Ombrel Fleetpath\n", false},
        {"localhost dropped",
         "127.0.0.1 localhost ads.example\n::1 ip6-localhost ip6-loopback\n"
         "::1 ip6-localhost ip6-loopback\n",
         false},
        {"one of two equal lines dropped",
         "127.0.0.1 localhost\n127.0.0.1 localhost ads.example\n"
         "::1 ip6-localhost ip6-loopback\n",
         false},
        {"localhost changed",
         "127.0.0.1 localhost evil.example\n127.0.0.1 localhost ads.example\n"
         "::1 ip6-localhost ip6-loopback\n::1 ip6-localhost ip6-loopback\n",
         false},
        {"localhost made a line of its own kind",
         "127.0.0.1\tlocalhost\t# - Ombrel Fleetpath\n127.0.0.1 localhost ads.example\n"
         "::1 ip6-localhost ip6-loopback\n::1 ip6-localhost ip6-loopback\n",
         false},
        {"localhost inside a longer line",
         "#127.0.0.1 localhost\n127.0.0.1 localhost ads.example\n"
         "::1 ip6-localhost ip6-loopback\n::1 ip6-localhost ip6-loopback\n",
         false},
        {"a blank added at the end of a line",
         "127.0.0.1 localhost \n127.0.0.1 localhost ads.example\n"
         "::1 ip6-localhost ip6-loopback\n::1 ip6-localhost ip6-loopback\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SandboxRoot::write(hosts(), current);
        const QByteArray reply = ask(Operation::Save, c.saved);
        if (c.accepted) {
            EXPECT_EQ(reply, "OK");
            EXPECT_EQ(SandboxRoot::read(hosts()), c.saved);
        } else {
            EXPECT_TRUE(reply.startsWith("ERROR 5 ")) << reply.toStdString();
            EXPECT_EQ(SandboxRoot::read(hosts()), current);
            // Nothing beside the file but the writers' lock.
            EXPECT_EQ(
                QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden),
                (QStringList{QStringLiteral("Hosts"), QStringLiteral("Hosts.fleetpath-lock")}));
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
    const QByteArray localhost = "127.0.0.1 localhost\n";
    const QByteArray empty = localhost + QByteArray(request::kMaxPayload - localhost.size(), '\n');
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

// One entry of the program's shape and nothing else: a dotted IPv4 address as the program
// writes it, a host of host-name characters, a comment without control characters but TAB
// (the program keeps a comment's TABs), all of it UTF-8.
TEST(HelperEntry, AnEntryIsOneEntryOfTheProgramsShape) {
    const std::pair<QByteArray, bool> cases[] = {
        {"1.2.3.4\th\tcomment", true},
        {"1.2.3.4\th\ta\tb\tc", true}, // a comment keeps its TABs
        {"192.0.2.10\tnew_site-2.Example.COM.\t", true},
        {"0.0.0.0\t9gag.com\tCaf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", true},
        {"1.2.3.4\t" + QByteArray(253, 'a') + "\tx", true},
        {"\t\t", false},
        {"1.2.3.4\thost", false},
        {"1.2.3.4", false},
        {QByteArray("1.2.3.4\th\tx\0y", 13), false},
        // the address as the program writes it
        {"\th\tx", false},
        {"example.com\th\tx", false},
        {"1.2.3\th\tx", false},
        {"1.2.3.256\th\tx", false},
        {"01.2.3.4\th\tx", false},
        {" 1.2.3.4\th\tx", false},
        {"1.2.3.4 \th\tx", false},
        {"::1\th\tx", false},
        {"1.2.3.4\n127.0.0.1\th\tx", false},
        // the host: one name, nothing that would add another or a line
        {"1.2.3.4\t\tx", false},
        {"1.2.3.4\ta b\tx", false},
        {"1.2.3.4\ta\nb\tx", false},
        {"1.2.3.4\ta\r\tx", false},
        {"1.2.3.4\ta#b\tx", false},
        {"1.2.3.4\tb\xC3\xBC"
         "cher.de\tx",
         false}, // the program pins its ASCII form
        {"1.2.3.4\t" + QByteArray(254, 'a') + "\tx", false},
        // the comment
        {"1.2.3.4\th\ttwo\nlines", false},
        {"1.2.3.4\th\tx\r", false},
        {"1.2.3.4\th\t\x1B[2J", false},
        {"1.2.3.4\th\tx\x7F", false},
        {"1.2.3.4\th\tx\xC2\x85y", false}, // NEL, a control character of Unicode's
        // UTF-8 only
        {"1.2.3.4\th\t\xFF", false},
        {"1.2.3.4\th\t\xC3", false},
        {"1.2.3.4\th\t\xED\xA0\x80", false}, // a surrogate
    };
    for (const auto& [entry, valid] : cases) {
        if (valid)
            EXPECT_NO_THROW(hostshelper::validateEntry(entry)) << entry.toStdString();
        else
            EXPECT_THROW(hostshelper::validateEntry(entry), RuntimeError) << entry.toStdString();
    }
}

// The machine's lines are found however the pieces of either content fall: a CR LF split
// between two pieces, a lone CR at the end of one, a last line without a line end.
TEST(MachineLines, AreFoundWhereverThePiecesOfTheContentEnd) {
    const QByteArray current = "127.0.0.1 localhost\r\n# a comment\n::1 localhost\r"
                               "10.0.0.1 intranet\r\n127.0.1.1 workstation";
    const QByteArray kept = "10.0.0.2 other\r127.0.1.1 workstation\r\n::1 localhost\r\n"
                            "\n127.0.0.1 localhost";
    const QByteArray changed = "10.0.0.2 other\r127.0.1.1 workstation\r\n::1 localhost\r\n"
                               "\n127.0.0.1 localhos";
    const auto feedIn = [](qsizetype piece, QByteArrayView bytes, auto&& feed) {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    };
    for (qsizetype piece = 1; piece <= current.size(); ++piece) {
        for (const auto& [content, whole] : {std::pair{kept, true}, std::pair{changed, false}}) {
            hostshelper::MachineLines lines(QStringLiteral("workstation"));
            feedIn(piece, current, [&](QByteArrayView bytes) { lines.feedCurrent(bytes); });
            lines.finishCurrent();
            ASSERT_EQ(lines.count(), 3) << "pieces of " << piece;
            feedIn(piece, content, [&](QByteArrayView bytes) { lines.feedNew(bytes); });
            if (whole)
                EXPECT_NO_THROW(lines.finishNew()) << "pieces of " << piece;
            else
                EXPECT_THROW(lines.finishNew(), RuntimeError) << "pieces of " << piece;
        }
    }
}

// The lines taken from the current file are bounded in number and size: a file beyond that,
// or with a loop-back line too long to tell, is refused a save; any other long line is
// passed over without being held.
TEST(MachineLines, AreBoundedInNumberAndSize) {
    using hostshelper::MachineLines;
    const QByteArray longComment = "#" + QByteArray(8 * MachineLines::kMaxBytes, 'x') + "\n";
    QByteArray many;
    for (qsizetype i = 0; i <= MachineLines::kMaxLines; ++i)
        many += "127.0.0.1 localhost\n";
    QByteArray names;
    while (names.size() <= MachineLines::kMaxBytes)
        names += " localhost";
    struct Case {
        const char* what;
        QByteArray current;
        bool refused;
    };
    const Case cases[] = {
        {"a long comment", longComment + "127.0.0.1 localhost\n" + longComment, false},
        {"too many lines", many, true},
        {"a loop-back line too long to tell", "127.0.0.1" + names + "\n", true},
    };
    for (const Case& c : cases) {
        MachineLines lines(QStringLiteral("workstation"));
        const auto take = [&] {
            lines.feedCurrent(c.current);
            lines.finishCurrent();
        };
        if (c.refused) {
            EXPECT_THROW(take(), RuntimeError) << c.what;
        } else {
            EXPECT_NO_THROW(take()) << c.what;
            EXPECT_EQ(lines.count(), 1) << c.what;
        }
    }
}

// A session in this process, over the bytes of its requests.
class BytesInput final : public hostshelper::Input {
public:
    explicit BytesInput(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype n = std::min(capacity, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.constData() + m_at, static_cast<size_t>(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// Whatever a request holds, what reaches the system's log is one line per request, its fields
// escaped and bounded: no forged line, no flood.
TEST(HelperLog, EveryNoticeIsOneLineOfBoundedFields) {
    SandboxRoot sandbox;
    SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts"), "127.0.0.1 localhost\n");
    const QByteArray forged = "\nMar  1 12:00:00 host sshd[4242]: Accepted password for root "
                              "from 10.0.0.1 port 22 ssh2";
    const QByteArray requests[] = {
        request::encode({Operation::Append, "192.0.2.1\texample.com" + forged + "\tx"}).join(),
        request::encode(
            {Operation::Append, "192.0.2.1\t" + QByteArray(request::kMaxEntry - 20, 'a') + "\tx"})
            .join(),
        request::encode({Operation::Append, "192.0.2.1\texample.com\tfine"}).join(),
    };
    BytesInput input(requests[0] + requests[1] + requests[2]);
    QByteArrayList replies;
    QStringList notices;
    const hostshelper::Outlet outlet{[&](const QByteArray& line) { replies.append(line); },
                                     [&](const QString& notice) { notices.append(notice); }};
    EXPECT_EQ(hostshelper::serve(input, outlet, QStringLiteral("1000") + forged), 0);
    EXPECT_EQ(replies.size(), 3);
    ASSERT_FALSE(notices.isEmpty());
    for (const QString& notice : notices) {
        EXPECT_LT(notice.size(), 1024);
        for (const QChar c : notice)
            EXPECT_NE(c.category(), QChar::Other_Control) << notice.toStdString();
    }
    EXPECT_TRUE(notices.last().endsWith(QStringLiteral("pinned example.com to 192.0.2.1")))
        << notices.last().toStdString();
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("user 1000\\nMar  1 12:00:00 host")))
        << notices.last().toStdString();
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
