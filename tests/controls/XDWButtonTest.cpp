/*
 * Checks the XDWButton control in four groups. The first is the pure layout function layOutButton.
 * The second is a table of pointer and key inputs, each giving the look the button shows and the
 * signals it raises. The third group covers single behaviours: disabling, clicks through a shown
 * window, defaults, the caption and the properties. The fourth reads rendered pixels for edges,
 * caption ink, the focus ring and the picture. The last case checks the accessible interface.
 */
#include "controls/XDWButton.h"

#include "controls/ControlTesting.h"

#include <QAccessible>
#include <QPainter>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTest>

using fp::controls::ButtonLayout;
using fp::controls::layOutButton;
using fp::controls::oleRgb;
using fp::controls::XDWButton;
using Look = fp::controls::XDWButton::Look;

namespace fp::test {
namespace {

// ---- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
    // The face, caption and picture sizes and the orientation to lay out, with the corners
    // layOutButton is expected to return.
    const char* name;
    QSize face, caption, picture;
    int orientation;
    QPoint captionOrigin, pictureOrigin;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The previous layout holds corners no case could produce, so a case that keeps them shows that
// layOutButton returned the earlier positions.
TEST_P(ButtonLayoutTest, PlacesCaptionAndPicture) {
    const LayoutCase& c = GetParam();
    const ButtonLayout previous{{-7, -7}, {-9, -9}};
    const ButtonLayout laid = layOutButton(c.face, c.caption, c.picture, c.orientation, previous);
    EXPECT_EQ(laid.captionOrigin, c.captionOrigin);
    EXPECT_EQ(laid.pictureOrigin, c.pictureOrigin);
}

// Worked numbers for the 102 x 41 face. Stacked, the content is 16 + 5 + 13 = 34 high, so it
// starts at (41 - 34) / 2 = 3; the picture's x is (102 - 16) / 2 = 43 and the caption's is (102 -
// 40) / 2 = 31. Side by side, the content is 16 + 5 + 40 = 61 wide and starts at x = 20. The
// picture then sits at y = (41 - 16) / 2 = 12 and the caption at y = 14.
INSTANTIATE_TEST_SUITE_P(
    Orientations, ButtonLayoutTest,
    ::testing::Values(
        // 102 x 41 face, 40 x 13 caption, 16 x 16 picture: gap 5, odd remainders truncate.
        LayoutCase{"PictureAbove", {102, 41}, {40, 13}, {16, 16}, 0, {31, 24}, {43, 3}},
        LayoutCase{"CaptionAbove", {102, 41}, {40, 13}, {16, 16}, 1, {31, 3}, {43, 21}},
        LayoutCase{"PictureLeft", {102, 41}, {40, 13}, {16, 16}, 2, {41, 14}, {20, 12}},
        LayoutCase{"CaptionLeft", {102, 41}, {40, 13}, {16, 16}, 3, {20, 14}, {65, 12}},
        // No picture: no gap, the caption alone is centred.
        LayoutCase{"CaptionOnlySideBySide", {101, 41}, {40, 13}, {0, 0}, 2, {30, 14}, {30, 20}},
        LayoutCase{"CaptionOnlyStacked", {101, 41}, {40, 13}, {0, 0}, 0, {30, 14}, {50, 14}},
        // A caption wider than the face halves a negative number toward zero.
        LayoutCase{"CaptionWiderThanFace", {20, 20}, {25, 13}, {0, 0}, 0, {-2, 3}, {10, 3}},
        LayoutCase{"EmptyCaptionAndPicture", {30, 20}, {0, 0}, {0, 0}, 0, {15, 10}, {15, 10}},
        // An unknown orientation keeps the previous positions.
        LayoutCase{"UnknownOrientation", {101, 41}, {40, 13}, {16, 16}, 7, {-7, -7}, {-9, -9}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pointer and keys -------------------------------------------------------------------

enum class Input {
    // Each value stands for one event that apply sends to the button.
    MoveIn,
    MoveToFarEdge,
    MoveOut,
    DragIn,
    DragOut,
    Leave,
    PressLeft,
    PressRight,
    PressMiddle,
    ReleaseLeft,
    ReleaseRight,
    ReleaseMiddle,
    DoubleClickLeft,
    SpaceDown,
    SpaceDownRepeat,
    SpaceUp,
    SpaceUpRepeat,
    KeyUpA,
};

// One input with the look the button must show right after it.
struct Step {
    Input input;
    Look lookAfter;
};

// A named sequence of steps with the MouseEnter, MouseLeave and Click signals it must raise, in
// order.
struct InputCase {
    const char* name;
    std::vector<Step> steps;
    QStringList events;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonInputTest : public ControlTest, public ::testing::WithParamInterface<InputCase> {
protected:
    // MouseEnter, MouseLeave and Click are logged by name. The separate clicked signal is only
    // counted, so the test can check that it fires once for each Click.
    ButtonInputTest() {
        button.resize(120, 30);
        button.setCaption(QStringLiteral("OK"));
        QObject::connect(&button, &XDWButton::MouseEnter, [this] { events << "Enter"; });
        QObject::connect(&button, &XDWButton::MouseLeave, [this] { events << "Leave"; });
        QObject::connect(&button, &XDWButton::Click, [this] { events << "Click"; });
        QObject::connect(&button, &XDWButton::clicked, [this] { ++clickedSignals; });
    }

    void apply(Input input) {
        // (10, 10) lies inside the 120 x 30 button and x = 200 lies beyond its right edge.
        const QPoint inside(10, 10), outside(200, 10);
        switch (input) {
        case Input::MoveIn:
            return sendMove(button, inside);
        case Input::MoveToFarEdge:
            // (120, 30) is one past the last pixel in both directions.
            return sendMove(button, QPoint(120, 30));
        case Input::MoveOut:
            return sendMove(button, outside);
        case Input::DragIn:
            // The drag inputs are moves with the left button held, as after a press.
            return sendMove(button, inside, Qt::LeftButton);
        case Input::DragOut:
            return sendMove(button, outside, Qt::LeftButton);
        case Input::Leave:
            return sendLeave(button);
        case Input::PressLeft:
            return press(Qt::LeftButton);
        case Input::PressRight:
            return press(Qt::RightButton);
        case Input::PressMiddle:
            return press(Qt::MiddleButton);
        case Input::ReleaseLeft:
            return release(Qt::LeftButton);
        case Input::ReleaseRight:
            return release(Qt::RightButton);
        case Input::ReleaseMiddle:
            return release(Qt::MiddleButton);
        case Input::DoubleClickLeft:
            return sendMouse(button, QEvent::MouseButtonDblClick, inside, Qt::LeftButton,
                             Qt::LeftButton);
        case Input::SpaceDown:
            return sendKey(button, QEvent::KeyPress, Qt::Key_Space);
        case Input::SpaceDownRepeat:
            return sendKey(button, QEvent::KeyPress, Qt::Key_Space, true);
        case Input::SpaceUp:
            return sendKey(button, QEvent::KeyRelease, Qt::Key_Space);
        case Input::SpaceUpRepeat:
            return sendKey(button, QEvent::KeyRelease, Qt::Key_Space, true);
        case Input::KeyUpA:
            return sendKey(button, QEvent::KeyRelease, Qt::Key_A);
        }
    }
    // The pressed button is also the only one held.
    void press(Qt::MouseButton which) {
        sendMouse(button, QEvent::MouseButtonPress, {10, 10}, which, which);
    }
    // After a release no button is held.
    void release(Qt::MouseButton which) {
        sendMouse(button, QEvent::MouseButtonRelease, {10, 10}, which, Qt::NoButton);
    }

    XDWButton button;
    QStringList events;
    int clickedSignals = 0;
};

// The look is checked after each step, and the signal log is checked once all the steps have run.
TEST_P(ButtonInputTest, RaisesEventsAndShowsLooks) {
    const InputCase& c = GetParam();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        apply(c.steps[i].input);
        EXPECT_EQ(button.look(), c.steps[i].lookAfter) << "after step " << i;
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(clickedSignals, int(c.events.count("Click")));
}

using I = Input;
// Every completed click logs Leave just before Click and sets the look back to Normal, even with
// the pointer still inside and even by keyboard. The look shows Hover again only after the next
// move. Any button, left, right or middle, clicks.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonInputTest,
    ::testing::Values(
        InputCase{"LeftClick",
                  {{I::MoveIn, Look::Hover},
                   {I::PressLeft, Look::Pressed},
                   {I::ReleaseLeft, Look::Normal}},
                  {"Enter", "Leave", "Click"}},
        InputCase{"RightClick",
                  {{I::MoveIn, Look::Hover},
                   {I::PressRight, Look::Pressed},
                   {I::ReleaseRight, Look::Normal}},
                  {"Enter", "Leave", "Click"}},
        InputCase{"MiddleClick",
                  {{I::MoveIn, Look::Hover},
                   {I::PressMiddle, Look::Pressed},
                   {I::ReleaseMiddle, Look::Normal}},
                  {"Enter", "Leave", "Click"}},
        InputCase{"PressMoveOutReleaseOutside",
                  {{I::MoveIn, Look::Hover},
                   {I::PressLeft, Look::Pressed},
                   {I::DragOut, Look::Normal},
                   {I::ReleaseLeft, Look::Normal}},
                  {"Enter", "Leave"}},
        InputCase{"PressOutAndBackThenRelease",
                  {{I::MoveIn, Look::Hover},
                   {I::PressLeft, Look::Pressed},
                   {I::DragOut, Look::Normal},
                   {I::DragIn, Look::Pressed},
                   {I::ReleaseLeft, Look::Normal}},
                  {"Enter", "Leave", "Enter", "Leave", "Click"}},
        InputCase{"NormalAfterClickUntilThePointerMoves",
                  {{I::MoveIn, Look::Hover},
                   {I::PressLeft, Look::Pressed},
                   {I::ReleaseLeft, Look::Normal},
                   {I::MoveIn, Look::Hover}},
                  {"Enter", "Leave", "Click", "Enter"}},
        InputCase{"MovesInsideRaiseOneEnter",
                  {{I::MoveIn, Look::Hover}, {I::MoveIn, Look::Hover}, {I::MoveOut, Look::Normal}},
                  {"Enter", "Leave"}},
        InputCase{"FarEdgeCountsAsInside", {{I::MoveToFarEdge, Look::Hover}}, {"Enter"}},
        InputCase{"LeavingTheWindow",
                  {{I::MoveIn, Look::Hover}, {I::Leave, Look::Normal}},
                  {"Enter", "Leave"}},
        InputCase{"DoubleClickIsTwoClicks",
                  {{I::MoveIn, Look::Hover},
                   {I::PressLeft, Look::Pressed},
                   {I::ReleaseLeft, Look::Normal},
                   {I::DoubleClickLeft, Look::Pressed},
                   {I::ReleaseLeft, Look::Normal}},
                  {"Enter", "Leave", "Click", "Leave", "Click"}},
        InputCase{"SpaceDownAndUp",
                  {{I::SpaceDown, Look::Pressed}, {I::SpaceUp, Look::Normal}},
                  {"Leave", "Click"}},
        InputCase{"SpaceDownAnyKeyUp",
                  {{I::SpaceDown, Look::Pressed}, {I::KeyUpA, Look::Normal}},
                  {"Leave", "Click"}},
        InputCase{"KeyUpWithoutSpacePress", {{I::KeyUpA, Look::Normal}}, {}},
        InputCase{"HeldSpaceRepeatsWithoutClicking",
                  {{I::SpaceDown, Look::Pressed},
                   {I::SpaceUpRepeat, Look::Pressed},
                   {I::SpaceDownRepeat, Look::Pressed},
                   {I::SpaceUp, Look::Normal}},
                  {"Leave", "Click"}}),
    [](const auto& info) { return std::string(info.param.name); });

class XDWButtonTest : public ControlTest {
protected:
    // These single cases use the test palette and unsmoothed text so that pixels can be matched to
    // palette roles.
    XDWButtonTest() {
        button.resize(120, 30);
        button.setPalette(TestPalette::make());
        useCrispText(button);
    }
    XDWButton button;
};

// A disabled button ignores enter, move, press, release and Space alike, and its look is Disabled.
TEST_F(XDWButtonTest, DisabledButtonTakesNoInput) {
    QSignalSpy clicks(&button, &XDWButton::Click);
    QSignalSpy enters(&button, &XDWButton::MouseEnter);
    button.setEnabled(false);
    sendEnter(button, {10, 10});
    sendMove(button, {10, 10});
    sendMouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(button, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    sendKey(button, QEvent::KeyPress, Qt::Key_Space);
    sendKey(button, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(enters.count(), 0);
    EXPECT_EQ(button.look(), Look::Disabled);
}

// Through the window system, as a user of a form would click it.
TEST_F(XDWButtonTest, ClicksByMouseAndKeyboardOnAShownForm) {
    // Unlike the table cases, these events go through a shown window, so the form must be exposed
    // before the clicks are sent.
    QWidget form;
    form.resize(200, 80);
    auto* onForm = new XDWButton(&form);
    onForm->setGeometry(10, 10, 120, 30);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QSignalSpy clicks(onForm, &XDWButton::Click);
    QSignalSpy clicked(onForm, &XDWButton::clicked);

    // The left click, right click and Space each click once, which gives three Click signals and
    // three clicked signals.
    QTest::mouseClick(onForm, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    QTest::mouseClick(onForm, Qt::RightButton, Qt::NoModifier, QPoint(20, 15));
    onForm->setFocus();
    QTest::keyClick(onForm, Qt::Key_Space);

    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(clicked.count(), 3);
}

// The colour defaults have the high bit set, so they are system colours looked up in the palette.
// The mask colour 255 is pure red by the OleColor byte order.
TEST_F(XDWButtonTest, PropertiesStartAtTheirDefaults) {
    EXPECT_EQ(button.caption(), QString());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.showFocus());
    EXPECT_EQ(button.textColor(), 0x80000012u);
    EXPECT_EQ(button.hoverColor(), 0x8000000Du);
    EXPECT_EQ(button.backColor(), 0x8000000Fu);
    EXPECT_EQ(button.buttonBorderStyle(), 0);
    EXPECT_TRUE(button.buttonPicture().isNull());
    EXPECT_EQ(button.pictureMaskColor(), 255u);
    EXPECT_EQ(button.pictureOrientation(), 0);
}

// As a new button on a form: until a caption is given, the button shows its own name.
TEST_F(XDWButtonTest, CaptionFollowsTheNameUntilGiven) {
    // Until setCaption is called the caption follows each change of the object name. After that,
    // renaming leaves the caption alone, and text() returns the same string.
    button.setObjectName(QStringLiteral("cmdClose"));
    EXPECT_EQ(button.caption(), QStringLiteral("cmdClose"));
    button.setObjectName(QStringLiteral("cmdOK"));
    EXPECT_EQ(button.caption(), QStringLiteral("cmdOK"));
    button.setCaption(QStringLiteral("Close"));
    button.setObjectName(QStringLiteral("cmdOther"));
    EXPECT_EQ(button.caption(), QStringLiteral("Close"));
    EXPECT_EQ(button.text(), QStringLiteral("Close"));
}

// Properties set the way a .ui file sets them, by name.
TEST_F(XDWButtonTest, PropertiesAreWritableByName) {
    // QObject::setProperty returns true only for a declared property, so true here shows that each
    // name is a real property.
    EXPECT_TRUE(button.setProperty("Caption", QStringLiteral("Close")));
    EXPECT_TRUE(button.setProperty("HoverColor", 16777215u));
    EXPECT_TRUE(button.setProperty("BackColor", 0x8000000Du));
    EXPECT_TRUE(button.setProperty("ButtonBorderStyle", 1));
    EXPECT_EQ(button.text(), QStringLiteral("Close"));
    EXPECT_EQ(button.hoverColor(), 16777215u);
    EXPECT_EQ(button.backColor(), 0x8000000Du);
    EXPECT_EQ(button.buttonBorderStyle(), 1);
}

// A shortcut event built from the caption's would-be mnemonic must raise no Click, even after
// pending events run. The accessible name keeps the ampersand as written.
TEST_F(XDWButtonTest, AmpersandIsPartOfTheCaptionNotAMnemonic) {
    button.setCaption(QStringLiteral("Download & Install Update"));
    QSignalSpy clicks(&button, &XDWButton::Click);
    QShortcutEvent mnemonic(QKeySequence::mnemonic(button.text()), 0);
    QApplication::sendEvent(&button, &mnemonic);
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Download & Install Update"));
}

// Without a picture the caption is centred in the 120 width. With a 16 x 16 picture to its left,
// the caption starts 5 pixels after the picture's last column (right() + 1). The picture sits at
// (30 - 16) / 2 = 7 from the top.
TEST_F(XDWButtonTest, CaptionAndPictureSideBySideKeepFivePixelsApart) {
    button.setCaption(QStringLiteral("GO"));
    button.setPictureOrientation(XDWButton::PictureLeftOfCaption);
    EXPECT_EQ(button.captionRect().left(), (120 - button.captionRect().width()) / 2)
        << "centred without a picture";
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    button.setButtonPicture(picture);
    EXPECT_EQ(button.captionRect().left() - button.pictureRect().right() - 1, 5);
    EXPECT_EQ(button.pictureRect().top(), (30 - 16) / 2);
}

// ---- Paint ----------------------------------------------------------------------------------

struct EdgeCase {
    // The border style and look to show, with the colours expected on the outer edge, top-left and
    // bottom-right, and on the inner edge one pixel in.
    const char* name;
    int borderStyle;
    Look look;
    QRgb outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonEdgeTest : public XDWButtonTest, public ::testing::WithParamInterface<EdgeCase> {};

// The look is reached through input: a move for Hover, then a press for Pressed, or disabling for
// Disabled. ASSERT_EQ stops the case if the look is wrong, since the pixels would mean nothing
// then.
TEST_P(ButtonEdgeTest, DrawsTheEdgeOfItsLook) {
    const EdgeCase& c = GetParam();
    button.setButtonBorderStyle(c.borderStyle);
    if (c.look == Look::Hover || c.look == Look::Pressed)
        sendMove(button, {10, 10});
    if (c.look == Look::Pressed)
        sendMouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    if (c.look == Look::Disabled)
        button.setEnabled(false);
    ASSERT_EQ(button.look(), c.look);

    const QImage image = render(button);
    // The outer edge is sampled at a corner and at the middle of the top, left, bottom and right
    // sides.
    EXPECT_EQ(image.pixel(0, 0), c.outerTopLeft);
    EXPECT_EQ(image.pixel(60, 0), c.outerTopLeft);
    EXPECT_EQ(image.pixel(0, 15), c.outerTopLeft);
    EXPECT_EQ(image.pixel(119, 29), c.outerBottomRight);
    EXPECT_EQ(image.pixel(60, 29), c.outerBottomRight);
    EXPECT_EQ(image.pixel(119, 15), c.outerBottomRight);
    EXPECT_EQ(image.pixel(1, 1), c.innerTopLeft);
    EXPECT_EQ(image.pixel(118, 28), c.innerBottomRight);
}

// Short names for palette roles, so each row of the table fits on one line.
constexpr QRgb F = TestPalette::face, L = TestPalette::light, M = TestPalette::midlight,
               D = TestPalette::dark, S = TestPalette::shadow;
// Hover always draws the soft raised edge and Pressed the soft sunken one, whatever the border
// style. Disabled keeps the edge of its style, and an unknown style draws no edge.
INSTANTIATE_TEST_SUITE_P(
    Looks, ButtonEdgeTest,
    ::testing::Values(EdgeCase{"NoBorder", 0, Look::Normal, F, F, F, F},
                      EdgeCase{"Etched", 1, Look::Normal, D, L, L, D},
                      EdgeCase{"Bump", 2, Look::Normal, M, S, S, M},
                      EdgeCase{"SoftRaised", 3, Look::Normal, L, S, F, F},
                      EdgeCase{"UnknownStyleHasNoEdge", 9, Look::Normal, F, F, F, F},
                      EdgeCase{"HoverIsSoftRaised", 1, Look::Hover, L, S, F, F},
                      EdgeCase{"PressedIsSoftSunken", 1, Look::Pressed, S, L, F, F},
                      EdgeCase{"DisabledKeepsTheBorderStyle", 1, Look::Disabled, D, L, L, D}),
    [](const auto& info) { return std::string(info.param.name); });

// Disabled, the caption is drawn in the dark colour exactly where its normal ink was, with a light
// copy one pixel right and down. No button-text ink is left.
TEST_F(XDWButtonTest, DisabledCaptionIsEngraved) {
    button.setCaption(QStringLiteral("Close"));
    const QRect normalInk = boundsOf(render(button), TestPalette::buttonText);
    ASSERT_FALSE(normalInk.isEmpty());

    button.setEnabled(false);
    const QImage image = render(button);
    const QRect shadowInk = boundsOf(image, TestPalette::dark);
    const QRect lightInk = boundsOf(image, TestPalette::light);
    EXPECT_EQ(shadowInk, normalInk) << "the shadow copy sits where the caption was";
    EXPECT_EQ(lightInk.bottomRight(), shadowInk.bottomRight() + QPoint(1, 1));
    EXPECT_EQ(countOf(image, TestPalette::buttonText), 0);
}

TEST_F(XDWButtonTest, PressedCaptionMovesOnePixelRightAndDown) {
    button.setCaption(QStringLiteral("Close"));
    // oleRgb(0, 160, 0) renders as 0xFF00A000, which gives the hover ink a colour found nowhere
    // else.
    button.setHoverColor(oleRgb(0, 160, 0));
    sendMove(button, {10, 10});
    const QRect hoverInk = boundsOf(render(button), 0xFF00A000);
    sendMouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    const QRect pressedInk = boundsOf(render(button), 0xFF00A000);
    ASSERT_FALSE(hoverInk.isEmpty());
    // Pressing moves the whole caption by (1, 1).
    EXPECT_EQ(pressedInk, hoverInk.translated(1, 1));
}

TEST_F(XDWButtonTest, EmptyCaptionWithoutPictureDrawsOnlyFaceAndEdge) {
    button.setButtonBorderStyle(XDWButton::Etched);
    const QImage image = render(button);
    // Two pixels in from each side, inside the etched edge, every pixel must be the face colour.
    const QRect inside = button.rect().adjusted(2, 2, -2, -2);
    EXPECT_EQ(countOf(image, TestPalette::face, inside), inside.width() * inside.height());
}

TEST_F(XDWButtonTest, FocusRectangleOnlyWithShowFocus) {
    // Any pixel in the ring inset 3 pixels that is not the face colour counts as focus ink.
    const QRect ring = button.rect().adjusted(3, 3, -3, -3);
    auto ringInk = [&] {
        const QImage image = render(button);
        return ring.width() * ring.height() - countOf(image, TestPalette::face, ring);
    };
    // Focus alone does not show the ring; showFocus must be set first.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&button, &focusIn);
    EXPECT_FALSE(button.focusShown());
    EXPECT_EQ(ringInk(), 0);

    button.setShowFocus(true);
    QFocusEvent focusAgain(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&button, &focusAgain);
    EXPECT_TRUE(button.focusShown());
    const QImage shown = render(button);
    // The ring inverts the face: 0xFFFFFFFF - 0xFFC0C0C0 gives 0x003F3F3F, and the opaque alpha
    // brings it to 0xFF3F3F3F.
    EXPECT_EQ(shown.pixel(3, 3), 0xFFFFFFFFu - TestPalette::face + 0xFF000000u);
    EXPECT_GT(ringInk(), 0);

    // Clearing showFocus hides the ring at once, without another focus event.
    button.setShowFocus(false);
    EXPECT_FALSE(button.focusShown());
    EXPECT_EQ(ringInk(), 0);
}

// A picture in the mask colour lets the face show through; disabled, its dark pixels come
// out as an embossed silhouette.
TEST_F(XDWButtonTest, PictureIsTransparentAndEmbossedWhenDisabled) {
    // Red is the default mask colour 255, so only the 4 x 4 blue square at (2, 2) is opaque.
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    {
        QPainter painter(&picture);
        painter.fillRect(2, 2, 4, 4, QColor(0, 0, 255));
    }
    button.setButtonPicture(picture);
    const QRect at = button.pictureRect();
    ASSERT_EQ(at.size(), QSize(8, 8));

    QImage image = render(button);
    EXPECT_EQ(image.pixel(at.topLeft()), TestPalette::face) << "mask colour is transparent";
    EXPECT_EQ(image.pixel(at.topLeft() + QPoint(3, 3)), 0xFF0000FFu);

    sendMove(button, {10, 10});
    sendMouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    image = render(button);
    // Pressed, the picture moves by (1, 1) too: the blue square at (2, 2) is now at (3, 3).
    EXPECT_EQ(boundsOf(image, 0xFF0000FF), QRect(at.topLeft() + QPoint(3, 3), QSize(4, 4)));

    sendMouse(button, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    button.setEnabled(false);
    image = render(button);
    // Disabled, the dark silhouette sits where the blue pixels were and the light copy one pixel
    // right and down. No blue is left.
    EXPECT_EQ(boundsOf(image, TestPalette::dark), QRect(at.topLeft() + QPoint(2, 2), QSize(4, 4)));
    EXPECT_EQ(boundsOf(image, TestPalette::light), QRect(at.topLeft() + QPoint(3, 3), QSize(4, 4)));
    EXPECT_EQ(countOf(image, 0xFF0000FF), 0);
}

// ---- Accessibility ----------------------------------------------------------------------

TEST_F(XDWButtonTest, IsAPushButtonWithItsCaptionAndAPressAction) {
    // Besides the role and name, the disabled state must follow setEnabled after the interface was
    // obtained.
    button.setCaption(QStringLiteral("OK"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("OK"));
    EXPECT_FALSE(accessible->state().disabled);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    QSignalSpy clicks(&button, &XDWButton::Click);
    // The press action may raise Click only once events are processed, so the spy waits up to two
    // seconds for it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(clicks.wait(2000));

    button.setEnabled(false);
    EXPECT_TRUE(accessible->state().disabled);
}

} // namespace
} // namespace fp::test
