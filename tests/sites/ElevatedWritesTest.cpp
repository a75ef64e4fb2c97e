#include "hostshelper/Session.h"
#include "platform/Elevation.h"
#include "platform/FileReader.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"
#include "sites/InterruptedWriteRepair.h"
#include "support/FakeElevation.h"
#include "support/FakeRunViews.h"
#include "support/InterruptedWrite.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fp::sites {
namespace {

class ElevatedWritesTest : public test::ProgramFixture {
protected:
    void SetUp() override { test::SandboxRoot::write(hosts(), kContent); }
    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }

    static constexpr char kContent[] = "127.0.0.1 localhost\r\n10.0.0.1\tintranet\t#x\r\n";
    test::FakeElevation elevation;
    platform::ScopedService<platform::IElevation> installed{elevation};
};

TEST_F(ElevatedWritesTest, EveryWriteIsOneRequestAndNothingIsWrittenHere) {
    HostsFile::append(QStringLiteral("93.184.215.14"), QStringLiteral("example.com"),
                      QStringLiteral("with\ta tab"));
    HostsFile::save(SiteList::fromBytes("127.0.0.1 localhost\n"), HostsFile::read().fingerprint);
    EXPECT_EQ(HostsFile::clear(), 1);
    HostsFile::restoreOtherList();

    // Each save names what the file held when it was decided on, and its stamp then (just
    // written: too fresh to decide alone).
    const QByteArray content(kContent);
    const HostsRequest::Expected read{content.size(), platform::ContentDigest::of(content),
                                      *platform::files::stampOf(hosts()), false};
    const QList<QByteArray> expected = {
        HostsRequest::encode(
            {HostsRequest::Operation::Append, "93.184.215.14\texample.com\twith\ta tab", {}})
            .join(),
        HostsRequest::encode({HostsRequest::Operation::Save, "127.0.0.1 localhost\n", read}).join(),
        HostsRequest::encode({HostsRequest::Operation::Save, "127.0.0.1 localhost\r\n", read})
            .join(),
        HostsRequest::encode({HostsRequest::Operation::Restore}).join(),
    };
    EXPECT_EQ(elevation.requests, expected);
    EXPECT_EQ(test::SandboxRoot::read(hosts()), kContent);
}

// An entry goes to the helper as the line will hold it, line breaks made blanks as a write of
// the program's own makes them: the helper, which takes nothing else, takes it.
TEST_F(ElevatedWritesTest, AnEntryTravelsAsTheLineWillHoldIt) {
    HostsFile::append(QStringLiteral("192.0.2.1"), QStringLiteral("example.com"),
                      QStringLiteral("two\r\nlines\tand a tab"));
    const QByteArray payload = "192.0.2.1\texample.com\ttwo  lines\tand a tab";
    ASSERT_EQ(elevation.requests.size(), 1);
    EXPECT_EQ(elevation.requests.first(),
              HostsRequest::encode({HostsRequest::Operation::Append, payload}).join());
    EXPECT_NO_THROW(hostshelper::validateEntry(payload));
}

TEST_F(ElevatedWritesTest, RefusalAndHelperFailuresReachTheCallerWithNothingWritten) {
    elevation.answer = test::FakeElevation::Refuse;
    EXPECT_THROW(HostsFile::append(QStringLiteral("10.0.0.2"), QStringLiteral("a"), QString()),
                 platform::ElevationRefused);
    elevation.answer = test::FakeElevation::Fail;
    try {
        HostsFile::save(SiteList(), HostsFile::read().fingerprint);
        ADD_FAILURE() << "a failed request was taken for a success";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 57);
        EXPECT_EQ(failure.description(), QStringLiteral("Input/output error"));
    }
    EXPECT_EQ(elevation.requests.size(), 2); // each tried once, never again here
    EXPECT_EQ(test::SandboxRoot::read(hosts()), kContent);
}

// What an interrupted write of the helper left in the system's folder is the helper's to put
// right before its next write: the program of an ordinary user may not touch it, and reading
// the list must not fail on it.
TEST_F(ElevatedWritesTest, LeftoversOfAnInterruptedWriteAreLeftToTheHelper) {
    const QString backup = hosts() + QStringLiteral(".fleetpath-backup");
    test::SandboxRoot::write(backup, "127.0.0.1 localhost\r\n");
    HostsFile::createIfMissing();
    EXPECT_EQ(HostsFile::read().rows.count(), 2);
    EXPECT_EQ(HostsFile::clear(), 1);
    EXPECT_EQ(test::SandboxRoot::read(hosts()), kContent);
    EXPECT_TRUE(QFile::exists(backup));
}

// An interrupted write of the system's hosts file that only the helper may put right is
// offered at start-up in one question; Yes sends one repair request, No changes nothing.
TEST_F(ElevatedWritesTest, AnInterruptedWriteIsOfferedForRepairThroughTheHelperOnce) {
    const QByteArray dead = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return QByteArray::number(child);
    }();
    struct Case {
        const char* what;
        std::function<void()> leave;
        bool offered;
    };
    const Case cases[] = {
        {"nothing left", [] {}, false},
        {"a write in place cut short",
         [&] {
             test::InterruptedWrite{kContent, "10.0.0.9\tnew\t#\r\n", 7}.leaveAt(hosts());
         },
         true},
        {"a temporary file of an ended save",
         [&] {
             test::SandboxRoot::write(
                 sandbox.windows() + QStringLiteral("/.Hosts.fleetpath-%1.a1B2c3").arg(dead), "x");
         },
         true},
    };
    const QByteArray repair = HostsRequest::encode({HostsRequest::Operation::Repair}).join();
    for (const Case& c : cases) {
        for (const run::Answer answer : {run::Answer::Yes, run::Answer::No}) {
            SCOPED_TRACE(c.what);
            for (const QString& name :
                 QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(sandbox.windows() + QLatin1Char('/') + name);
            test::SandboxRoot::write(hosts(), kContent);
            c.leave();
            const QStringList before =
                QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden);
            elevation.requests.clear();
            test::FakeView<run::RunView> view;
            view.answer = answer;
            offerRepairOfInterruptedWrite(view);
            EXPECT_EQ(view.asked.size(), c.offered ? 1 : 0);
            if (c.offered) {
                EXPECT_EQ(view.asked.first(), interruptedWriteQuestion());
            }
            const bool sent = c.offered && answer == run::Answer::Yes;
            EXPECT_EQ(elevation.requests, sent ? QList<QByteArray>{repair} : QList<QByteArray>{});
            EXPECT_TRUE(view.told.isEmpty());
            EXPECT_FALSE(view.busyState.isBusy());
            // This user's program puts nothing right itself.
            EXPECT_EQ(QDir(sandbox.windows()).entryList(QDir::Files | QDir::Hidden), before);
        }
    }
}

TEST_F(ElevatedWritesTest, ARepairThatFailsIsToldAndAWindowBusyElsewhereIsNotAsked) {
    test::InterruptedWrite{kContent, "10.0.0.9\tnew\t#\r\n", 7}.leaveAt(hosts());
    elevation.answer = test::FakeElevation::Refuse;
    test::FakeView<run::RunView> view;
    offerRepairOfInterruptedWrite(view);
    EXPECT_EQ(view.told, QStringList{platform::ElevationRefused::message()});

    test::FakeView<run::RunView> busyView;
    const run::BusyState::Hold running(busyView.busyState);
    offerRepairOfInterruptedWrite(busyView);
    EXPECT_TRUE(busyView.asked.isEmpty());
}

// The helper reads a header line and then exactly its length of payload; a save's content
// goes out as the list built it, shared and not copied into one message.
TEST(HostsRequestTest, ARequestIsItsHeaderLineThenItsPayloadUncopied) {
    const QByteArray content = QByteArray(100000, 'x') + '\n';
    struct Case {
        HostsRequest::Request request;
        QByteArray bytes;
    };
    const HostsRequest::Expected expected{5, {0x1a, 0x2b}};
    const Case cases[] = {
        {{HostsRequest::Operation::Save, content, expected},
         "SAVE 100048\n5 000000000000002b000000000000001a 0 0 0 0 0 0\n" + content},
        {{HostsRequest::Operation::Append, "10.0.0.1\tsite\t", {}}, "APPEND 14\n10.0.0.1\tsite\t"},
        {{HostsRequest::Operation::Restore}, "RESTORE 0\n"},
    };
    for (const Case& c : cases) {
        const QByteArrayList pieces = HostsRequest::encode(c.request);
        EXPECT_EQ(pieces.join(), c.bytes);
        if (!c.request.payload.isEmpty()) {
            EXPECT_EQ(pieces.last().constData(), c.request.payload.constData());
        }
    }
}

} // namespace
} // namespace fp::sites
