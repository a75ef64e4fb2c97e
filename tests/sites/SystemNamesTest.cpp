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
        {"127.0.0.1\twww.example.com\t# - Ombrel Fleetpath", false}, // a pinned site
        {"127.0.0.1 localhost ads.example.com", false},              // blocks a name too
        {"192.0.2.1 localhost", false},                              // not loop-back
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

TEST_F(ClearTest, KeepsTheSystemLinesAsWrittenAndCountsThem) {
    test::SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts"),
                             "127.0.0.1\tlocalhost\n"
                             "93.184.215.14\texample.com\t#Example - Ombrel Fleetpath\r\n"
                             "# a comment\n"
                             "::1 ip6-localhost ip6-loopback\n"
                             "10.0.0.1 intranet\n");
    EXPECT_EQ(HostsFile::clear(), 2);
    EXPECT_EQ(test::SandboxRoot::read(sandbox.windows() + QStringLiteral("/Hosts")),
              "127.0.0.1\tlocalhost\r\n::1 ip6-localhost ip6-loopback\r\n");
    EXPECT_EQ(HostsFile::clear(), 2); // clearing again changes nothing
}

} // namespace
} // namespace fp::sites
