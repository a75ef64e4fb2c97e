/*
 * Tests for the progress bar: a table of min, max and value writes, applied in order, must leave
 * the range in a consistent state, and rendered images must show the filled part. In the range
 * table, a max of zero or below becomes 1, and a max not above min becomes min plus 1. A min not
 * below max becomes max minus 1, and the value is clamped into the range. The paint tests turn the
 * border off with a flat bar, so the fill spans the whole widget unless a test asks for a border.
 */
#include "controls/XProgBar.h"

#include "controls/ControlTesting.h"

#include <QAccessible>

using fp::controls::oleRgb;
using fp::controls::XProgBar;

namespace fp::test {
namespace {

// ---- Range and value --------------------------------------------------------------------

enum class Field { Min, Max, Value };

struct Write {
    Field field;
    int value;
};

struct RangeCase {
    const char* name;
    std::vector<Write> writes;
    int min, max, value;
};

// Lets gtest name a failing case by its label instead of dumping the struct.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgBarRangeTest : public ControlTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ProgBarRangeTest, KeepsTheRangeInvariant) {
    const RangeCase& c = GetParam();
    XProgBar bar;
    // Writes go through the setters in table order, since each clamp depends on the values already
    // set.
    for (const Write& write : c.writes) {
        switch (write.field) {
        case Field::Min:
            bar.setMin(write.value);
            break;
        case Field::Max:
            bar.setMax(write.value);
            break;
        case Field::Value:
            bar.setValue(write.value);
            break;
        }
    }
    EXPECT_EQ(bar.min(), c.min);
    EXPECT_EQ(bar.max(), c.max);
    EXPECT_EQ(bar.value(), c.value);
}

using F = Field;
// The name generator uses each label as the test name suffix, so labels must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Writes, ProgBarRangeTest,
    ::testing::Values(
        RangeCase{"Defaults", {}, 0, 100, 50}, RangeCase{"MaxZeroGivesOne", {{F::Max, 0}}, 0, 1, 1},
        RangeCase{"NegativeMaxGivesOne", {{F::Max, -40}}, 0, 1, 1},
        RangeCase{"MaxNotAboveMinGivesMinPlusOne", {{F::Min, 10}, {F::Max, 10}}, 10, 11, 11},
        RangeCase{"MaxBelowValueLowersValue", {{F::Max, 30}}, 0, 30, 30},
        RangeCase{"MinNotBelowMaxGivesMaxMinusOneAndLiftsValue", {{F::Min, 200}}, 99, 100, 99},
        RangeCase{"MinAboveMaxLeavesAHigherValue", {{F::Value, 100}, {F::Min, 200}}, 99, 100, 100},
        RangeCase{"NegativeMinGivesZero", {{F::Min, -5}}, 0, 100, 50},
        RangeCase{"ValueAboveMaxClamps", {{F::Value, 101}}, 0, 100, 100},
        RangeCase{"ValueBelowMinClamps", {{F::Min, 20}, {F::Value, 3}}, 20, 100, 20},
        // The order a form loads them in: Max before Min before Value.
        RangeCase{"FormLoadOrder", {{F::Max, 500}, {F::Min, 200}, {F::Value, 350}}, 200, 500, 350},
        RangeCase{"ImportCountsUp", {{F::Max, 3}, {F::Value, 0}, {F::Value, 1}}, 0, 3, 1},
        RangeCase{"LargestRange",
                  {{F::Max, std::numeric_limits<int>::max()}, {F::Value, 1 << 30}},
                  0,
                  std::numeric_limits<int>::max(),
                  1 << 30}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Paint ----------------------------------------------------------------------------------

constexpr QRgb back = 0xFF808080;
constexpr QRgb barInk = 0xFF000040;

class XProgBarTest : public ControlTest {
protected:
    XProgBarTest() {
        bar.setPalette(TestPalette::make());
        bar.setBackColor(oleRgb(0x80, 0x80, 0x80));
        // The OLE value 0x400000 is expected to render as barInk, 0xFF000040.
        bar.setBarColor(0x400000);
        bar.setFlat(true);
        bar.resize(200, 20);
    }
    XProgBar bar;
};

TEST_F(XProgBarTest, NoBarAtMinFullAtMax) {
    bar.setMin(10);
    // At value equal to min the bar is empty, so all 200 by 20 pixels show the back colour.
    bar.setValue(10);
    QImage image = render(bar);
    EXPECT_EQ(countOf(image, barInk), 0);
    EXPECT_EQ(countOf(image, back), 200 * 20);

    bar.setValue(100);
    image = render(bar);
    EXPECT_EQ(countOf(image, barInk), 200 * 20);
}

TEST_F(XProgBarTest, HorizontalHalfFillsTheLeftHalf) {
    bar.setValue(50);
    EXPECT_EQ(boundsOf(render(bar), barInk), QRect(0, 0, 100, 20));
}

TEST_F(XProgBarTest, VerticalHalfFillsTheLowerHalf) {
    bar.resize(20, 200);
    // A vertical bar fills upwards from the bottom: 5 of 10 on 200 rows gives 100 rows, starting
    // at y 100.
    bar.setVertical(true);
    bar.setMax(10);
    bar.setValue(5);
    const QImage image = render(bar);
    EXPECT_EQ(boundsOf(image, barInk), QRect(0, 100, 20, 100));
    EXPECT_EQ(boundsOf(image, back), QRect(0, 0, 20, 100));
}

TEST_F(XProgBarTest, PartialFillRoundsDown) {
    bar.resize(100, 10);
    bar.setMax(3);
    bar.setValue(1);
    // 1 of 3 on 100 pixels is 33.3, which rounds down to 33 for both the reported rectangle and
    // the painted one.
    EXPECT_EQ(bar.barRect(), QRect(0, 0, 33, 10));
    EXPECT_EQ(boundsOf(render(bar), barInk), QRect(0, 0, 33, 10));
}

TEST_F(XProgBarTest, BorderUnlessFlat) {
    // With a border, the corners show the palette's dark colour and a full bar is inset one pixel
    // on each side, leaving 198 by 18.
    bar.setFlat(false);
    bar.setValue(100);
    const QImage image = render(bar);
    EXPECT_EQ(image.pixel(0, 0), TestPalette::dark);
    EXPECT_EQ(image.pixel(199, 19), TestPalette::dark);
    EXPECT_EQ(boundsOf(image, barInk), QRect(1, 1, 198, 18));
}

// The accessible value interface and the Value text must report the current range and value.
TEST_F(XProgBarTest, IsAProgressBarWithItsValue) {
    bar.setMax(40);
    bar.setValue(12);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 12);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 40);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("12"));
}

} // namespace
} // namespace fp::test
