/*
 * Tests for the link label: a click that starts and ends on the label launches its URL through the
 * recording launcher, any failed launch is signalled, and pointer moves switch the drawn colour
 * and underline. Each test builds the fixture anew, with fixed normal and hover colours and a 200
 * by 20 size, so coordinates past x 200 or y 20 fall outside the label. Painting is checked
 * through rendered pixel bounds and colour counts, and accessibility through Qt's accessible
 * interfaces.
 */
#include "controls/XLinkLabel.h"

#include "controls/ControlTesting.h"
#include "support/RecordingLauncher.h"

#include <QAccessible>
#include <QTest>

using fp::controls::oleRgb;
using fp::controls::XLinkLabel;

namespace fp::test {
namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    // The filter is installed on construction and adds one for each Paint event. It returns false,
    // so the widget still paints as usual.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// Expected QRgb readings of the two OLE colours the fixture writes.
constexpr QRgb normalInk = 0xFF000000;
constexpr QRgb hoverInk = 0xFF0000C0;

class XLinkLabelTest : public ControlTest {
protected:
    XLinkLabelTest() {
        link.setPalette(TestPalette::make());
        link.setCaption(QStringLiteral("Email Sales Department"));
        link.setUrl(QStringLiteral("mailto:sales@example.com"));
        link.setNormTextColor(0);
        // This OLE value is expected to read back as hoverInk, and 0 as normalInk.
        link.setHoverTextColor(12582912);
        link.resize(200, 20);
    }
    // The press and the release land on the same point, so the label sees a complete click on
    // itself.
    void click(QPoint at = {5, 5}) {
        sendMouse(link, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(link, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    RecordingLauncher launcher;
    XLinkLabel link;
};

TEST_F(XLinkLabelTest, ClickOpensTheUrlWithTheDefaultAction) {
    click();
    ASSERT_EQ(launcher.launches.size(), 1);
    // The first entry is empty for the default action and the second holds the URL. The other two
    // entries are expected empty.
    EXPECT_EQ(
        launcher.launches[0],
        (QStringList{QString(), QStringLiteral("mailto:sales@example.com"), QString(), QString()}));
}

// The form tells the user of a link that nothing could open; the label only says so.
TEST_F(XLinkLabelTest, ALaunchThatFailsIsSignalledWithItsUrl) {
    const struct {
        int result;
        bool failed;
    } cases[] = {{platform::ILauncher::Launched, false},
                 {platform::ILauncher::NoAssociation, true},
                 {platform::ILauncher::FileNotFound, true},
                 {platform::ILauncher::OutOfResources, true}};
    // One connection per case, removed after its click, so a case only collects signals from its
    // own launch.
    for (const auto& c : cases) {
        // Only Launched counts as success; each other result must emit launchFailed with the URL.
        launcher.result = c.result;
        QStringList failed;
        const QMetaObject::Connection watch = QObject::connect(
            &link, &XLinkLabel::launchFailed, [&](const QString& url) { failed.append(url); });
        click();
        QObject::disconnect(watch);
        EXPECT_EQ(failed, c.failed ? QStringList{QStringLiteral("mailto:sales@example.com")}
                                   : QStringList())
            << c.result;
    }
}

TEST_F(XLinkLabelTest, ClickWhileDisabledDoesNothing) {
    link.setEnabled(false);
    click();
    // A direct open() on a disabled label must not launch either.
    link.open();
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(XLinkLabelTest, PressDraggedOffTheLinkOpensNothing) {
    sendMouse(link, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    // x 300 lies past the 200-pixel width, so the release ends outside the label.
    sendMouse(link, QEvent::MouseButtonRelease, {300, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(XLinkLabelTest, PointerTogglesColourAndUnderline) {
    // Two rounds check that the colour and underline switch back and forth and do not stick after
    // the first crossing.
    for (int round = 0; round < 2; ++round) {
        sendMove(link, {5, 5});
        EXPECT_TRUE(link.isHovered());
        EXPECT_EQ(link.currentTextColor().rgb(), hoverInk);
        EXPECT_TRUE(link.currentUnderline());
        // y 40 is below the 20-pixel height, so a plain move there counts as leaving, with no
        // Leave event needed.
        sendMove(link, {5, 40});
        EXPECT_FALSE(link.isHovered());
        EXPECT_EQ(link.currentTextColor().rgb(), normalInk);
        EXPECT_FALSE(link.currentUnderline());
    }
    sendEnter(link, {5, 5});
    EXPECT_TRUE(link.isHovered());
    sendLeave(link);
    EXPECT_FALSE(link.isHovered());
}

TEST_F(XLinkLabelTest, DrawsInTheCurrentColourFromTheTopLeft) {
    useCrispText(link);
    link.setCaption(QStringLiteral("Email Sales")); // no descender below the underline
    // The text must start within 2 pixels of the left edge and 4 of the top.
    const QRect normal = boundsOf(render(link), normalInk);
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_LE(normal.left(), 2);
    EXPECT_LE(normal.top(), 4);
    sendMove(link, {5, 5});
    const QImage hovered = render(link);
    // Once hovered, no pixel may keep the normal colour, and the underline must reach lower than
    // the normal text.
    EXPECT_EQ(countOf(hovered, normalInk), 0);
    EXPECT_GT(boundsOf(hovered, hoverInk).bottom(), normal.bottom()) << "underlined";
}

TEST_F(XLinkLabelTest, StayingInsideRepaintsNothing) {
    link.show();
    // The label must be on screen before its paints can be counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    // Starting off the label, with the counter installed afterwards, keeps the earlier paints out
    // of the count.
    sendMove(link, {5, 40});
    QApplication::processEvents();
    PaintCounter counter(link);
    sendMove(link, {5, 5});
    QApplication::processEvents();
    const int afterEntering = counter.paints;
    EXPECT_GT(afterEntering, 0);
    // Both points are inside the label, so hover does not change and nothing may be repainted.
    sendMove(link, {6, 5});
    sendMove(link, {50, 10});
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, afterEntering);
}

TEST_F(XLinkLabelTest, NormalColourWrittenUnderThePointerShowsAtOnce) {
    sendMove(link, {5, 5});
    // A new normal colour takes effect at once, even though the pointer is over the label.
    link.setNormTextColor(oleRgb(0, 128, 0));
    EXPECT_EQ(link.currentTextColor(), QColor(0, 128, 0));
    sendMove(link, {5, 6});
    EXPECT_EQ(link.currentTextColor(), QColor(0, 128, 0)) << "until the pointer crosses again";
    sendMove(link, {5, 40});
    sendMove(link, {5, 5});
    EXPECT_EQ(link.currentTextColor().rgb(), hoverInk);
}

// Without set colours, normal and hover text both use the palette's window text, so the underline
// is the only visible hover change.
TEST_F(XLinkLabelTest, DefaultsFollowTheHostingForm) {
    XLinkLabel fresh;
    fresh.setPalette(TestPalette::make());
    EXPECT_EQ(fresh.caption(), QStringLiteral("URL Label"));
    EXPECT_EQ(fresh.url(), XLinkLabel::defaultUrl());
    EXPECT_FALSE(fresh.normUnderline());
    EXPECT_TRUE(fresh.hoverUnderline());
    EXPECT_EQ(fresh.backColor(), fp::controls::toOleColor(QColor::fromRgb(TestPalette::window)));
    EXPECT_EQ(fresh.currentTextColor().rgb(), TestPalette::windowText);
    sendMove(fresh, {1, 1});
    EXPECT_EQ(fresh.currentTextColor().rgb(), TestPalette::windowText);
    EXPECT_TRUE(fresh.currentUnderline());
}

TEST_F(XLinkLabelTest, IsALinkWithItsCaptionThatOpens) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&link);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Email Sales Department"));
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The press action must launch the link exactly as a click does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(launcher.launches.size(), 1);
}

} // namespace
} // namespace fp::test
