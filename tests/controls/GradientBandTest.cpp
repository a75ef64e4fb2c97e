/*
 * Renders a GradientBand and reads its pixels to check how it shades from the first colour to the
 * second. The shading can run across or down, and the tests cover the number of steps, the
 * optional border and the embossed heading. The widget's accessible role and name are checked
 * last. Every case starts from the fixture's 300 x 40 band shading from grey 128 to grey 224 under
 * the test palette.
 */
#include "controls/GradientBand.h"

#include "controls/ControlTesting.h"

#include <QAccessible>
#include <QSet>

using fp::controls::GradientBand;
using fp::controls::oleRgb;

namespace fp::test {
namespace {

class GradientBandTest : public ControlTest {
protected:
    // Grey 128 to grey 224 gives a span of 96 levels, which the step tests below divide up.
    GradientBandTest() {
        band.setPalette(TestPalette::make());
        band.resize(300, 40);
        band.setColor1(oleRgb(128, 128, 128));
        band.setColor2(oleRgb(224, 224, 224));
    }
    // Both ends are inclusive, so 0..299 covers a full 300-pixel row; the set keeps each distinct
    // colour once.
    QSet<QRgb> colorsAlongRow(const QImage& image, int y, int from, int to) {
        QSet<QRgb> colors;
        for (int x = from; x <= to; ++x)
            colors.insert(image.pixel(x, y));
        return colors;
    }
    GradientBand band;
};

// With four steps over 300 pixels each band is 75 wide and the level rises by (224 - 128) / 3 =
// 32: x 0..74 is 128, x 75 is 160, x 150 is 192 and the last band is 224.
TEST_F(GradientBandTest, ShadesAcrossInTheGivenSteps) {
    band.setBorder(false);
    band.setSteps(4);
    const QImage image = render(band);
    EXPECT_EQ(image.pixel(0, 20), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(74, 20), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(75, 20), qRgb(160, 160, 160));
    EXPECT_EQ(image.pixel(150, 20), qRgb(192, 192, 192));
    EXPECT_EQ(image.pixel(299, 20), qRgb(224, 224, 224));
    EXPECT_EQ(colorsAlongRow(image, 20, 0, 299).size(), 4);
    EXPECT_EQ(image.pixel(10, 0), image.pixel(10, 39)) << "each band is one colour top to bottom";
}

// 255 steps over only 40 rows still has to start at 128 and end at 224, never going down from one
// row to the next. Each row is one colour from side to side.
TEST_F(GradientBandTest, ShadesDownWhenVertical) {
    band.setBorder(false);
    band.setOrientation(Qt::Vertical);
    band.setSteps(255);
    const QImage image = render(band);
    EXPECT_EQ(image.pixel(150, 0), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(150, 39), qRgb(224, 224, 224));
    EXPECT_EQ(image.pixel(0, 20), image.pixel(299, 20));
    for (int y = 1; y < 40; ++y)
        EXPECT_GE(qRed(image.pixel(150, y)), qRed(image.pixel(150, y - 1)));
}

// On 600 pixels with 255 steps, no level between 128 and 224 may be skipped, so the row holds 224
// - 128 + 1 = 97 colours.
TEST_F(GradientBandTest, ManyStepsOnAWideBandGiveAFineShade) {
    band.setBorder(false);
    band.resize(600, 20);
    band.setSteps(255);
    const QImage image = render(band);
    EXPECT_EQ(colorsAlongRow(image, 10, 0, 599).size(), 97) << "one colour per level 128..224";
    EXPECT_EQ(image.pixel(599, 10), qRgb(224, 224, 224));
}

TEST_F(GradientBandTest, OneStepIsColorOneAlone) {
    band.setBorder(false);
    // Zero and negative step counts are treated like one: the whole row is the first colour.
    for (int steps : {1, 0, -3}) {
        band.setSteps(steps);
        const QImage image = render(band);
        EXPECT_EQ(colorsAlongRow(image, 20, 0, 299), QSet<QRgb>{qRgb(128, 128, 128)});
    }
}

// The border is one black pixel at the edges; the shading starts just inside it and fills the
// corner again once the border is off.
TEST_F(GradientBandTest, OptionalBorder) {
    band.setBorder(true);
    QImage image = render(band);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(299, 39), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(128, 128, 128));
    band.setBorder(false);
    image = render(band);
    EXPECT_EQ(image.pixel(0, 0), qRgb(128, 128, 128));
}

// The heading is drawn twice: the shadow copy, then the heading over it.
TEST_F(GradientBandTest, CarriesAnEmbossedHeading) {
    useCrispText(band);
    band.setCaption(QStringLiteral("Successfully Added:"));
    band.setForeColor(oleRgb(0, 0, 0));
    band.setShadowColor(oleRgb(255, 255, 255));
    // The offset is in twips, 15 to a pixel: 30 and 15 twips are two pixels and one pixel.
    band.setShadowOffset({30, 15}); // two pixels right, one down
    band.setBorder(false);
    const QImage image = render(band);
    const QRect heading = boundsOf(image, qRgb(0, 0, 0));
    const QRect shadow = boundsOf(image, qRgb(255, 255, 255));
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_EQ(shadow.bottomRight(), heading.bottomRight() + QPoint(2, 1));
}

// The caption is what the accessible name reports.
TEST_F(GradientBandTest, IsALabelWithItsHeading) {
    band.setCaption(QStringLiteral("Ombrel Fleetpath"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&band);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Ombrel Fleetpath"));
}

} // namespace
} // namespace fp::test
