/*
 * Pins the text helpers of the import's progress display. percentText turns a processed/total pair
 * into a locale-formatted share, and progressCaption wraps that share into a window caption for
 * each bookmark source. standardCaption gives the caption with no share, and closingMessage picks
 * the end-of-run text, dialog and alignment from a RunOutcome. Every test compares exact strings,
 * so any change of wording, spacing or rounding in those helpers must be mirrored here.
 */
#include "import/ImportProgress.h"

#include <gtest/gtest.h>

namespace fp::bookmarks {
namespace {

// A fixed English locale keeps the decimal separator a '.' whatever locale the test machine runs
// in.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

struct ShareCase {
    std::int64_t processed;
    std::int64_t total;
    const char* text;
};

// Lets gtest name a failing case by its fraction, such as 1/3, instead of dumping the struct's
// bytes.
void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.processed << '/' << c.total;
}

class PercentTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(PercentTest, IsRoundedDownToTwoDecimalsInItsShortestForm) {
    const ShareCase& c = GetParam();
    EXPECT_EQ(percentText(c.processed, c.total, kEnglish), QString::fromLatin1(c.text));
}

// The cases show truncation, not rounding: 2/3 is 66.666… and gives 66.66, and 1/10001 is 0.0099…
// and gives 0. Trailing zeros are dropped, so 1/8 gives 12.5 and 1/10 gives 10. The largest pair
// sits at the top of the 32-bit signed range.
INSTANTIATE_TEST_SUITE_P(Shares, PercentTest,
                         ::testing::Values(ShareCase{1, 3, "33.33"}, ShareCase{2, 3, "66.66"},
                                           ShareCase{3, 3, "100"}, ShareCase{1, 8, "12.5"},
                                           ShareCase{1, 10, "10"}, ShareCase{1, 20, "5"},
                                           ShareCase{1, 10000, "0.01"}, ShareCase{1, 10001, "0"},
                                           ShareCase{1, 30, "3.33"},
                                           ShareCase{2147483646, 2147483647, "99.99"},
                                           // Never above 100, never a division by nothing.
                                           ShareCase{12, 11, "100"}, ShareCase{1, 0, "0"}));

TEST(PercentTest, UsesTheLocalesDecimalSeparator) {
    EXPECT_EQ(percentText(1, 3, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("33,33"));
    EXPECT_EQ(percentText(1, 3, QLocale(QLocale::French, QLocale::France)),
              QStringLiteral("33,33"));
}

// The InternetExplorer caption has one space before the dash, while the Netscape and None captions
// have two, and None carries the Opera wording; the expected strings keep these exactly as the
// helper writes them.
TEST(CaptionTest, NamesTheSourceAndTheShare) {
    EXPECT_EQ(progressCaption(BookmarkSource::InternetExplorer, 1, 3, kEnglish),
              QStringLiteral("Ombrel Fleetpath XP v3.0.0 - Processing IE URLS:  [33.33% ] Done."));
    EXPECT_EQ(progressCaption(BookmarkSource::Netscape, 3, 3, kEnglish),
              QStringLiteral("Ombrel Fleetpath XP v3.0.0  - Processing Netscape URLS:  [100% ] "
                             "Done."));
    EXPECT_EQ(progressCaption(BookmarkSource::None, 1, 8, kEnglish),
              QStringLiteral("Ombrel Fleetpath XP v3.0.0  - Processing Opera URLS:  [12.5% ] "
                             "Done."));
    EXPECT_EQ(standardCaption(), QStringLiteral("Ombrel Fleetpath XP v3.0.0 - You MUST Be "
                                                "Connected To The Internet When Adding Sites."));
    EXPECT_FALSE(standardCaption().contains(QLatin1Char('%')));
}

// StartPageAdded uses the Done dialog, and both finishing outcomes are centred; Cancelled uses the
// Info dialog, which RecordingView logs as "info".
TEST(ClosingMessageTest, FollowsTheOutcome) {
    EXPECT_EQ(closingMessage(RunOutcome::StartPageAdded).text,
              QStringLiteral("All Bookmarks Have Been Processed. Your Internet Explorer Start "
                             "Page Has Also Been Added."));
    EXPECT_EQ(closingMessage(RunOutcome::StartPageAdded).dialog, run::Message::Dialog::Done);
    EXPECT_EQ(closingMessage(RunOutcome::StartPageAdded).alignment,
              run::Message::Alignment::Centred);
    EXPECT_EQ(closingMessage(RunOutcome::Cancelled).text,
              QStringLiteral("Cancelled At Users Request."));
    EXPECT_EQ(closingMessage(RunOutcome::Cancelled).dialog, run::Message::Dialog::Info);
    EXPECT_EQ(closingMessage(RunOutcome::No).text,
              QStringLiteral("All Bookmarks Have Been Processed."));
    EXPECT_EQ(closingMessage(RunOutcome::No).alignment, run::Message::Alignment::Centred);
}

} // namespace
} // namespace fp::bookmarks
