/*
 * Checks the Label3D control, which draws its caption twice: a lower copy in the first fore colour
 * and an upper copy in the second. The phase property, from 0 to 3, sets which copy sits one pixel
 * off the other. Each phase is checked through the rectangles the control reports and through the
 * ink that shows. Further cases cover the minimum size, the border, wrapping, alignment, defaults,
 * the mouse signals and the accessible interface. White ink marks the lower copy and black ink the
 * upper, so a pixel's colour tells which copy drew it.
 */
#include "controls/Label3D.h"

#include "controls/ControlTesting.h"
#include "platform/RuntimeError.h"

#include <QAccessible>

using fp::controls::Label3D;
using fp::controls::oleRgb;

namespace fp::test {
namespace {

constexpr QRgb lowerInk = 0xFFFFFFFF;
constexpr QRgb upperInk = 0xFF000000;

// The fixture draws without smoothing, so boundsOf can find each copy's ink by exact colour.
class Label3DTest : public ControlTest {
protected:
    Label3DTest() {
        label.setPalette(TestPalette::make());
        useCrispText(label);
        label.resize(150, 40);
        label.setCaption(QStringLiteral("Total Sites"));
        label.setForeColor1(oleRgb(255, 255, 255));
        label.setForeColor2(oleRgb(0, 0, 0));
    }
    Label3D label;
};

// ---- Phase ----------------------------------------------------------------------------------

struct PhaseCase {
    int phase;
    QPoint lower, upper;
};

// Names a failing case by its phase in the test output.
void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << "phase " << c.phase;
}

class Label3DPhaseTest : public Label3DTest, public ::testing::WithParamInterface<PhaseCase> {};

// Both rectangles keep the widget's size and differ only in their corner. The ink check then
// follows the direction of lower minus upper. For phase 0 the shift is (1, 1), so the lower copy's
// right and bottom edges lie one pixel past the upper copy's.
TEST_P(Label3DPhaseTest, OffsetsTheCopies) {
    const PhaseCase& c = GetParam();
    label.setPhase(c.phase);
    EXPECT_EQ(label.lowerLabelRect(), QRect(c.lower, label.size()));
    EXPECT_EQ(label.upperLabelRect(), QRect(c.upper, label.size()));

    // What shows: the lower copy's ink lies one pixel off the upper copy's, the way the
    // offsets say.
    const QImage image = render(label);
    const QRect lower = boundsOf(image, lowerInk), upper = boundsOf(image, upperInk);
    ASSERT_FALSE(upper.isEmpty());
    const QPoint shift = c.lower - c.upper;
    if (shift.x() > 0)
        EXPECT_EQ(lower.right(), upper.right() + 1);
    else
        EXPECT_EQ(lower.left(), upper.left() - 1);
    if (shift.y() > 0)
        EXPECT_EQ(lower.bottom(), upper.bottom() + 1);
    else
        EXPECT_EQ(lower.top(), upper.top() - 1);
}

// The four phases place the one-pixel offset at each diagonal: 0 and 3 are opposite corners, as
// are 1 and 2.
INSTANTIATE_TEST_SUITE_P(Table, Label3DPhaseTest,
                         ::testing::Values(PhaseCase{0, {1, 1}, {0, 0}},
                                           PhaseCase{1, {0, 1}, {1, 0}},
                                           PhaseCase{2, {1, 0}, {0, 1}},
                                           PhaseCase{3, {0, 0}, {1, 1}}));

// Starting from phase 2, the values 4 to 255 are stored and read back, yet the copies stay where
// phase 2 put them.
TEST_F(Label3DTest, PhaseBeyondThreeIsKeptButMovesNothing) {
    label.setPhase(2);
    for (int phase : {4, 100, 255}) {
        label.setPhase(phase);
        EXPECT_EQ(label.phase(), phase);
        EXPECT_EQ(label.lowerLabelRect().topLeft(), QPoint(1, 0));
        EXPECT_EQ(label.upperLabelRect().topLeft(), QPoint(0, 1));
    }
}

// A value outside 0..255 throws RuntimeError number 6 and leaves the phase at its earlier value,
// 3.
TEST_F(Label3DTest, PhaseOutsideAByteOverflows) {
    label.setPhase(3);
    for (int phase : {-1, 256, 70000}) {
        try {
            label.setPhase(phase);
            ADD_FAILURE() << "phase " << phase << " was taken";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 6);
        }
        EXPECT_EQ(label.phase(), 3);
    }
}

// ---- Size, border, wrapping ---------------------------------------------------------------

TEST_F(Label3DTest, NeverSmallerThanOneHundredTwips) {
    // Seven pixels is the least that reaches 100 twips (7 x 15 = 105; 6 pixels would be 90). Each
    // side is raised on its own, so a width of 2 becomes 7 while the height of 60 stays.
    label.resize(3, 3); // 50 x 50 twips
    EXPECT_EQ(label.size(), QSize(7, 7));
    label.setGeometry(0, 0, 2, 60);
    EXPECT_EQ(label.size(), QSize(7, 60));
    EXPECT_EQ(label.lowerLabelRect().size(), label.size());
    EXPECT_EQ(label.upperLabelRect().size(), label.size());
}

// With no caption, the only black on screen is the border. At phase 3 the upper copy starts at (1,
// 1), so its 150 x 40 frame is cut by the widget's edge to 149 x 39 and the corner pixel shows the
// face colour. At phase 0 the border fills the whole widget.
TEST_F(Label3DTest, BorderSurroundsTheUpperCopyOnly) {
    label.setCaption(QString());
    label.setBorderStyle(Label3D::FixedSingle);
    label.setPhase(3); // upper copy one pixel right and down
    const QImage image = render(label);
    EXPECT_EQ(boundsOf(image, 0xFF000000), QRect(1, 1, 149, 39));
    EXPECT_EQ(image.pixel(0, 0), TestPalette::face);

    label.setPhase(0);
    EXPECT_EQ(boundsOf(render(label), 0xFF000000), QRect(0, 0, 150, 40));
}

// One line's ink height is measured first. At 60 pixels wide the long caption has to break onto
// three or more lines and stay within the width.
TEST_F(Label3DTest, WrapsAtWordBoundaries) {
    const int oneLine = boundsOf(render(label), upperInk).height();
    label.resize(60, 100);
    label.setCaption(QStringLiteral("Working on all of your sites"));
    const QRect ink = boundsOf(render(label), upperInk);
    EXPECT_GT(ink.height(), 2 * oneLine);
    EXPECT_LT(ink.right(), 60);
}

// Right justification moves the ink of both copies more than 40 pixels to the right and brings it
// within a few pixels of the right edge. Centred ink leaves margins on both sides that differ by
// at most 3 pixels.
TEST_F(Label3DTest, AlignmentAppliesToBothCopies) {
    const QImage left = render(label);
    label.setAlignment(Label3D::RightJustify);
    const QImage right = render(label);
    for (QRgb ink : {lowerInk, upperInk}) {
        EXPECT_GT(boundsOf(right, ink).left(), boundsOf(left, ink).left() + 40);
        EXPECT_GE(boundsOf(right, ink).right(), 144);
    }
    label.setAlignment(Label3D::Center);
    const QRect centred = boundsOf(render(label), upperInk);
    EXPECT_NEAR(centred.left(), 149 - centred.right(), 3);
}

// The values a new control has before anything is set.
TEST_F(Label3DTest, DefaultsWhenNothingIsStored) {
    Label3D fresh;
    EXPECT_EQ(fresh.caption(), QStringLiteral("Label3D"));
    EXPECT_EQ(fresh.foreColor1(), 0u);
    EXPECT_EQ(fresh.foreColor2(), 16777215u);
    EXPECT_EQ(fresh.alignment(), 0);
    EXPECT_EQ(fresh.phase(), 0);
    EXPECT_EQ(fresh.backColor(), 0x8000000Fu);
    EXPECT_EQ(fresh.borderStyle(), 0);
}

// ---- Events ---------------------------------------------------------------------------------

class Label3DEventTest : public Label3DTest {
protected:
    // Phase 3 puts the upper copy at (1, 1), so widget points map to the copy's own coordinates by
    // subtracting one pixel each way. Each signal is logged as text, with its button, shift state
    // and twip coordinates.
    Label3DEventTest() {
        label.setPhase(3); // upper copy at (1, 1): its corner is one pixel in
        QObject::connect(&label, &Label3D::Click, [this] { events << "Click"; });
        QObject::connect(&label, &Label3D::DblClick, [this] { events << "DblClick"; });
        QObject::connect(&label, &Label3D::MouseDown, [this](qint16 b, qint16 s, float x, float y) {
            events << QStringLiteral("Down %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y);
        });
        QObject::connect(&label, &Label3D::MouseUp, [this](qint16 b, qint16 s, float x, float y) {
            events << QStringLiteral("Up %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y);
        });
        QObject::connect(&label, &Label3D::MouseMove, [this](qint16 b, qint16, float x, float y) {
            events << QStringLiteral("Move %1 %2 %3").arg(b).arg(x).arg(y);
        });
    }
    QStringList events;
};

// (11, 6) lies at (10, 5) in the upper copy, which is (150, 75) in twips. Shift plus Control gives
// a shift state of 3, and the left button is 1. Moving with no button held reports 0, and a
// release reports no modifiers.
TEST_F(Label3DEventTest, RaisedFromTheUpperCopyInTwips) {
    sendMove(label, {11, 6});
    sendMouse(label, QEvent::MouseButtonPress, {11, 6}, Qt::LeftButton, Qt::LeftButton,
              Qt::ShiftModifier | Qt::ControlModifier);
    sendMouse(label, QEvent::MouseButtonRelease, {11, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(events, (QStringList{"Move 0 150 75", "Down 1 3 150 75", "Up 1 0 150 75", "Click"}));
}

// Column 0 lies outside the upper copy, which starts at x = 1, so nothing there raises a signal.
TEST_F(Label3DEventTest, NothingFromTheStripOutsideTheUpperCopy) {
    sendMove(label, {0, 5});
    sendMouse(label, QEvent::MouseButtonPress, {0, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, {0, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(events.isEmpty());
}

// (21, 11) maps to (20, 10), which is (300, 150) twips. The second press arrives as a
// double-click, which raises DblClick and no MouseDown, while its release still raises MouseUp.
TEST_F(Label3DEventTest, DoubleClickSequence) {
    const QPoint at(21, 11);
    sendMouse(label, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    sendMouse(label, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(events, (QStringList{"Down 1 0 300 150", "Up 1 0 300 150", "Click", "DblClick",
                                   "Up 1 0 300 150"}));
}

// The right button reports 2 and raises Down and Up but no Click.
TEST_F(Label3DEventTest, RightButtonRaisesNoClick) {
    sendMouse(label, QEvent::MouseButtonPress, {11, 6}, Qt::RightButton, Qt::RightButton);
    sendMouse(label, QEvent::MouseButtonRelease, {11, 6}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(events, (QStringList{"Down 2 0 150 75", "Up 2 0 150 75"}));
}

// ---- Accessibility ----------------------------------------------------------------------

TEST_F(Label3DTest, IsOneLabelWithItsCaption) {
    // Both drawn copies show up as one accessible label with no children.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Total Sites"));
    EXPECT_EQ(accessible->childCount(), 0);
}

} // namespace
} // namespace fp::test
