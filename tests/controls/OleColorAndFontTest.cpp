/*
 * Checks how OleColor values become colours for the test palette. Plain values store red in the
 * low byte and blue in the high byte. Values with the high bit set name a system colour that is
 * looked up in the palette. The file also checks the Verdana font helpers, which resolve to
 * Verdana or to the substitute family the helpers pick.
 */
#include "controls/Fonts.h"
#include "controls/OleColor.h"

#include "controls/ControlTesting.h"

#include <QFontDatabase>
#include <QFontInfo>

using namespace fp::controls;

namespace fp::test {
namespace {

struct ColorCase {
    const char* name;
    OleColor value;
    QRgb expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

class OleColorTest : public ::testing::TestWithParam<ColorCase> {};

// The expected value is the opaque QRgb the translation must return.
TEST_P(OleColorTest, TranslatesThroughThePalette) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(translateOleColor(c.value, TestPalette::make()).rgb(), c.expected);
}

// Each case is named after its first field, so a failure shows that name rather than an index.
INSTANTIATE_TEST_SUITE_P(
    Values, OleColorTest,
    ::testing::Values(
        ColorCase{"PureRedIsLowByte", 0x000000FF, 0xFFFF0000},
        ColorCase{"DarkBlueIsHighByte", 0x00C00000, 0xFF0000C0},
        ColorCase{"White", 16777215, 0xFFFFFFFF},
        ColorCase{"Highlight", SystemColor::Highlight, TestPalette::highlight},
        ColorCase{"ButtonFace", SystemColor::ButtonFace, TestPalette::face},
        ColorCase{"ButtonShadow", SystemColor::ButtonShadow, TestPalette::dark},
        ColorCase{"ButtonText", SystemColor::ButtonText, TestPalette::buttonText},
        ColorCase{"ThreeDHighlight", SystemColor::ThreeDHighlight, TestPalette::light},
        ColorCase{"ActiveBorderIsAFaceGrey", SystemColor::ActiveBorder, TestPalette::face},
        ColorCase{"UnknownSystemColorIsBlack", 0x80000040, 0xFF000000}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes are reversed: red 0x12, green 0x34 and blue 0x56 become 0x00563412.
TEST(OleColor, RoundTripsPlainColors) {
    EXPECT_EQ(toOleColor(QColor(0x12, 0x34, 0x56)), 0x00563412u);
    EXPECT_EQ(oleRgb(128, 128, 128), 0x00808080u);
}

// Verdana is not installed on the test machines; DejaVu Sans stands in for it, also for
// fonts that a form names "Verdana".
TEST(Fonts, VerdanaOrItsStandIn) {
    // The expected family depends on what the font database holds on the machine running the test.
    const bool hasVerdana = QFontDatabase::hasFamily(QStringLiteral("Verdana"));
    const QString expected = hasVerdana ? QStringLiteral("Verdana") : QStringLiteral("DejaVu Sans");
    EXPECT_EQ(verdanaFamily(), expected);

    const QFont button = verdanaFont(8.25, QFont::Bold);
    EXPECT_EQ(QFontInfo(button).family(), expected);
    EXPECT_TRUE(QFontInfo(button).bold());
    EXPECT_DOUBLE_EQ(button.pointSizeF(), 8.25);

    // Calling installVerdanaSubstitute twice must leave the same result as calling it once: a font
    // asking for Verdana resolves to the expected family.
    installVerdanaSubstitute();
    installVerdanaSubstitute();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Verdana"))).family(), expected);
}

} // namespace
} // namespace fp::test
