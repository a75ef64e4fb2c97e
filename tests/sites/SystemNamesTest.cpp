#include "sites/SystemNames.h"
#include "sites/HostsFile.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

namespace fp::sites {
namespace {

TEST(SystemNames, LoopBackLinesOfTheMachinesOwnNamesAreKept) {
    struct Case {
        const char* line;
        bool kept;
    };
    const Case cases[] = {
        {"127.0.0.1\tlocalhost", true},
        {"127.0.1.1 workstation.example.org workstation", true},
        {"::1     localhost ip6-localhost ip6-loopback", true},
        {"0:0:0:0:0:0:0:1 localhost6 # the loop-back", true},
        {"127.0.0.1 my.localhost", true},
        {"  127.0.0.1   LOCALHOST  ", true},
        {"\v127.0.0.1\flocalhost", true},
        {"\xC2\xA0"
         "127.0.0.1 localhost",
         true}, // a no-break space before it
        // A line that names the machine is kept whatever else it names.
        {"127.0.0.1 localhost ads.example.com", true},
        {"127.0.0.1\tads.example.com localhost # blocked", true},
        {"127.0.1.1 intranet.example workstation", true},
        {"127.0.0.1 localhost # - Ombrel Fleetpath", true}, // the marker, but not our line
        // A line the program wrote is the user's pin, even of the machine's names.
        {"127.0.0.1\twww.example.com\t# - Ombrel Fleetpath", false},
        {"127.0.0.1\tlocalhost\t#Home - Ombrel Fleetpath", false},
        {"127.0.1.1\tworkstation\t# - Ombrel Fleetpath  ", false},
        {"127.0.0.1 ads.example.com", false}, // loop-back, but no name of the machine's
        {"192.0.2.1 localhost", false},       // not loop-back
        {"128.0.0.1 localhost", false},
        {"127.0.0.256 localhost", false},
        {"ff02::1 ip6-allnodes", false},
        {"# 127.0.0.1 localhost", false},
        {"127.0.0.1", false},
        {"", false},
        {"workstation 127.0.0.1", false},
        {"127.0.0.1 workstationx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSystemNameLine(QByteArrayView(c.line), QStringLiteral("workstation")), c.kept)
            << c.line;
}

class ClearTest : public test::ProgramFixture {};

// The kept lines keep their bytes, line ends included, whatever the line ends are.
TEST_F(ClearTest, KeepsTheSystemLinesAsWrittenAndCountsThem) {
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray kept;
        std::int32_t lines;
    };
    const Case cases[] = {
        {"LF",
         "127.0.0.1\tlocalhost\n"
         "93.184.215.14\texample.com\t#Example - Ombrel Fleetpath\r\n"
         "# a comment\n"
         "::1 ip6-localhost ip6-loopback\n"
         "10.0.0.1 intranet\n",
         "127.0.0.1\tlocalhost\n::1 ip6-localhost ip6-loopback\n", 2},
        {"a loop-back line that blocks a name too, and a pin of localhost",
         "127.0.0.1 localhost ads.example\n"
         "127.0.0.1\tlocalhost\t#Mine - Ombrel Fleetpath\n"
         "::1 ip6-localhost ads.example\n",
         "127.0.0.1 localhost ads.example\n::1 ip6-localhost ads.example\n", 2},
        {"mixed, no final line end",
         "127.0.0.1 localhost\r\n10.0.0.1 a\r::1 localhost\r127.0.1.1 localhost6",
         "127.0.0.1 localhost\r\n::1 localhost\r127.0.1.1 localhost6", 3},
    };
    const QString hosts = sandbox.windows() + QStringLiteral("/Hosts");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SandboxRoot::write(hosts, c.content);
        EXPECT_EQ(HostsFile::clear(), c.lines);
        EXPECT_EQ(test::SandboxRoot::read(hosts), c.kept);
        EXPECT_EQ(HostsFile::clear(), c.lines); // clearing again changes nothing
        EXPECT_EQ(test::SandboxRoot::read(hosts), c.kept);
    }
}

} // namespace
} // namespace fp::sites
