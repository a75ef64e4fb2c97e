/*
 * Checks the version comparison and the stage-light table in isolation. isNewerVersion compares
 * the server's reply with the own version text character by character, so length and character
 * codes decide, not numbers. lightsAfterState maps a state number and the six current lights to
 * the next six.
 */
#include "update/StageLights.h"
#include "update/Version.h"

#include <gtest/gtest.h>

using namespace fp::update;

namespace {

struct VersionCase {
    const char* reply;
    bool newer;
};

class VersionAgainst300 : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionAgainst300, ComparesCharacterByCharacter) {
    const VersionCase c = GetParam();
    EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.reply), QStringLiteral("3.0.0")), c.newer)
        << c.reply;
}

// "3.0" is older as a prefix of "3.0.0", "3.0.0 " and "3.0.0-" are newer for being longer, and the
// HTML page is newer because '<' sorts after '3'.
INSTANTIATE_TEST_SUITE_P(Replies, VersionAgainst300,
                         ::testing::Values(VersionCase{"3.0.1", true}, VersionCase{"3.1", true},
                                           VersionCase{"4", true}, VersionCase{"3.0.0\r\n", true},
                                           VersionCase{"3.0.0 ", true},
                                           VersionCase{"<html><body>404</body></html>", true},
                                           VersionCase{"3.0.0", false},
                                           VersionCase{"10.0.0", false}, VersionCase{"", false},
                                           VersionCase{"3.0", false}, VersionCase{"2.9.9", false},
                                           VersionCase{"3.0.0-", true},
                                           VersionCase{"3.0.\xc3\xa9", true}));

TEST(VersionText, OrderFollowsTheRule) {
    EXPECT_EQ(compareVersionText(QStringLiteral("abc"), QStringLiteral("abc")), 0);
    // A prefix sorts before the longer text.
    EXPECT_LT(compareVersionText(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_GT(compareVersionText(QStringLiteral("abd"), QStringLiteral("abc")), 0);
    // No change of case: 'a' (97) is greater than 'B' (66).
    EXPECT_GT(compareVersionText(QStringLiteral("a"), QStringLiteral("B")), 0);
}

TEST(VersionText, AHugeReplyIsCompared) {
    // A reply of 10,485,760 characters is still compared: all nines is newer than "3.0.0" at the
    // first character, and all ones is older.
    EXPECT_TRUE(isNewerVersion(QString(10 * 1024 * 1024, QLatin1Char('9')), ownVersionText()));
    EXPECT_FALSE(isNewerVersion(QString(10 * 1024 * 1024, QLatin1Char('1')), ownVersionText()));
}

TEST(VersionText, OwnVersionIsMajorMinorRevision) {
    EXPECT_EQ(ownVersionText(), QStringLiteral("3.0.0"));
}

StageLights lights(const char* shown) {
    // Six characters, one per picture (arrow1 check1 arrow2 check2 arrow3 check3): 1 shown.
    return {shown[0] == '1', shown[1] == '1', shown[2] == '1',
            shown[3] == '1', shown[4] == '1', shown[5] == '1'};
}

struct LightCase {
    // The state is signed so that -1 can be tried; states without an entry in the table leave the
    // lights unchanged.
    std::int16_t state;
    const char* before;
    const char* after;
};

class StateLights : public ::testing::TestWithParam<LightCase> {};

TEST_P(StateLights, FollowTheTable) {
    const LightCase c = GetParam();
    EXPECT_EQ(lightsAfterState(c.state, lights(c.before)), lights(c.after))
        << "state " << c.state << " from " << c.before;
}

// For example, state 3 on 011100 turns arrow1 on and check1 off and keeps the rest, giving 101100;
// states 0, 9 to 13 and -1 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, StateLights,
    ::testing::Values(LightCase{1, "000000", "100000"}, LightCase{2, "010000", "100000"},
                      LightCase{3, "011100", "101100"}, LightCase{4, "100000", "010000"},
                      LightCase{5, "010000", "011000"}, LightCase{6, "010100", "011000"},
                      LightCase{7, "010000", "011000"},
                      // A download (stage 3's arrow up) shows stage 2 done throughout.
                      LightCase{5, "010010", "010110"}, LightCase{7, "011010", "010110"},
                      LightCase{8, "011000", "010100"}, LightCase{8, "011010", "010110"},
                      LightCase{0, "101010", "101010"}, LightCase{9, "011000", "011000"},
                      LightCase{10, "011000", "011000"}, LightCase{11, "100000", "100000"},
                      LightCase{12, "010100", "010100"}, LightCase{-1, "100000", "100000"},
                      LightCase{13, "100000", "100000"}));

TEST(StageLightsForDownload, Stage3UnderWay) {
    // From 011100, arrow2 goes off while check2 and arrow3 come on.
    EXPECT_EQ(lightsForDownload(lights("011100")), lights("010110"));
    EXPECT_EQ(kLightsOff, lights("000000"));
}

} // namespace
