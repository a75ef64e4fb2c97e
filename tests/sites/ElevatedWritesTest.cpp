#include "platform/Elevation.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"
#include "support/FakeElevation.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>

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
    HostsFile::save(SiteList::fromBytes("127.0.0.1 localhost\n"));
    EXPECT_EQ(HostsFile::clear(), 1);
    HostsFile::restoreOtherList();

    const QList<QByteArray> expected = {
        HostsRequest::encode(
            {HostsRequest::Operation::Append, "93.184.215.14\texample.com\twith\ta tab"}),
        HostsRequest::encode({HostsRequest::Operation::Save, "127.0.0.1 localhost\n"}),
        HostsRequest::encode({HostsRequest::Operation::Save, "127.0.0.1 localhost\r\n"}),
        HostsRequest::encode({HostsRequest::Operation::Restore, {}}),
    };
    EXPECT_EQ(elevation.requests, expected);
    EXPECT_EQ(test::SandboxRoot::read(hosts()), kContent);
}

TEST_F(ElevatedWritesTest, RefusalAndHelperFailuresReachTheCallerWithNothingWritten) {
    elevation.answer = test::FakeElevation::Refuse;
    EXPECT_THROW(HostsFile::append(QStringLiteral("10.0.0.2"), QStringLiteral("a"), QString()),
                 platform::ElevationRefused);
    elevation.answer = test::FakeElevation::Fail;
    try {
        HostsFile::save(SiteList());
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

TEST(HostsRequestAppend, CommentKeepsItsTabsThroughTheHelper) {
    const HostsRequest::Request request{HostsRequest::Operation::Append,
                                        HostsRequest::appendPayload(QStringLiteral("1.2.3.4"),
                                                                    QStringLiteral("h"),
                                                                    QStringLiteral("a\tb\tc"))};
    EXPECT_NO_THROW(HostsRequest::validate(request));
}

} // namespace
} // namespace fp::sites
