/*
 * Builds the form generated from frmMain.ui on a plain QWidget and checks it against the design.
 * Each control's class, page in the fraOptions stack, shown text and starting state come from the
 * designedControls table. Further tests pin geometry, fonts, colours, pictures, the browser
 * options and accessible names. Every test gets a fresh fixture that sets up the font substitute
 * and the pictures before setupUi builds the widgets. Tests that measure fonts or sizes first call
 * showForm, because style sheets and the stack's page sizes only take effect once the window is
 * shown and polished.
 */
#include "controls/Fonts.h"
#include "controls/GradientBand.h"
#include "controls/Label3D.h"
#include "controls/XDWButton.h"
#include "controls/XLinkLabel.h"
#include "controls/XProgBar.h"
#include "support/SandboxRoot.h"
#include "ui/Pictures.h"

// The form's header is generated anew for this test from src/ui/frmMain.ui, found through the
// path of the include.
#include "ui_frmMain.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace fp {
namespace {

// Marks a DesignedControl::frame whose control must be a direct child of the window rather than
// inside a stack page.
constexpr int outsideTheFrames = -1;

// One control of the main form as designed: where it lives, what it is and how it starts.
struct DesignedControl {
    const char* name;
    const char* className;
    int frame; // index of the fraOptions page holding it, or outsideTheFrames
    // nullptr skips the text check; an empty string requires that nothing be shown, as for picture
    // labels.
    const char* text;
    // Expected isHidden() and isEnabled() values of the freshly built form, before any show.
    bool hidden = false;
    bool enabled = true;
};

// Class names as metaObject reports them, namespace included, for the className comparison.
const char* const label3D = "fp::controls::Label3D";
const char* const button = "fp::controls::XDWButton";

// Page 4 has no entry here because it is checked to be empty. The ten XDWButton entries match the
// total button count that EveryButtonHasTheFlatBoldLook expects.
const DesignedControl designedControls[] = {
    {"Image1", "QLabel", outsideTheFrames, ""},
    {"TabStrip1", "QTabBar", outsideTheFrames, nullptr},
    {"fraOptions", "QStackedWidget", outsideTheFrames, nullptr},
    // Single URL
    {"lblTotalSites", label3D, 0, "0 Total Sites"},
    {"lblWorking", label3D, 0, "Working ...", true},
    {"Label3D3", label3D, 0, "Type in the full URL to the site you wish to add to the list."},
    {"lblExample", label3D, 0, "Example: www.example.com or http://www.example.com/"},
    {"lblSE", "QLabel", 0, ""},
    {"txtURL", "QLineEdit", 0, "Enter URL and Click OK"},
    {"Label3D4", label3D, 0, "Add Comment? (Optional)"},
    {"txtComment", "QLineEdit", 0, ""},
    {"cmdSingleOK", button, 0, "OK"},
    {"cmdSE", button, 0, "Add Search Engines"},
    // Bookmarks
    {"Label3D1", label3D, 1,
     "This will go through all of your bookmarks and add each one including your IE start page "
     "If you have one."},
    {"lblTotalSites2", label3D, 1, "0 Total Sites"},
    {"lblTotalBMs", label3D, 1, "0 Total Bookmarks"},
    {"lblWorking2", label3D, 1, "Working ...", true},
    {"imgIE", "QLabel", 1, ""},
    {"optIE", "QRadioButton", 1, "Internet Explorer"},
    {"imgNetscape", "QLabel", 1, ""},
    {"optNetscape", "QRadioButton", 1, "Netscape"},
    {"imgOpera", "QLabel", 1, ""},
    {"optOpera", "QRadioButton", 1, "Opera"},
    {"optChromium", "QRadioButton", 1, "Chromium"},
    {"ProgressBar1", "fp::controls::XProgBar", 1, nullptr},
    {"lblAdding", label3D, 1, "Adding:", true},
    {"cmdBookmarksGO", button, 1, "GO"},
    {"cmdSupported", button, 1, "Supported Domains"},
    // Edit URLS
    {"Label3D2", label3D, 2,
     "If you notice things slowing down to a particular website, you can use this to delete that "
     "website and then go back and re-add it to speed it up again."},
    {"ListView1", "QTableView", 2, nullptr},
    {"cmdDelete", button, 2, "Delete Site"},
    {"cmdSave", button, 2, "Save List", false, false},
    {"cmdClear", button, 2, "Clear List"},
    // About
    {"ARGradient1", "fp::controls::GradientBand", 3, "Ombrel Fleetpath"},
    {"imgTell", "fp::controls::XPictureButton", 3, ""},
    {"lblWeb", "fp::controls::XLinkLabel", 3, "www.ombrel.com"},
    {"lblEmail", "fp::controls::XLinkLabel", 3, "Email Sales Department"},
    {"lblLegal", "QLabel", 3, nullptr},
    // Update
    {"imgUpdate", "QLabel", 5, ""},
    {"imgArrow1", "QLabel", 5, "", true},
    {"imgCheck1", "QLabel", 5, "", true},
    {"txtContacting", "QLineEdit", 5, "Contacting Ombrel Inc ..."},
    {"imgArrow2", "QLabel", 5, "", true},
    {"imgCheck2", "QLabel", 5, "", true},
    {"txtChecking", "QLineEdit", 5, "Checking for update ..."},
    {"imgArrow3", "QLabel", 5, "", true},
    {"imgCheck3", "QLabel", 5, "", true},
    {"txtDownloading", "QLineEdit", 5, "Downloading update, Please wait.."},
    {"cmdCheckForUpdate", button, 5, "Check For Update"},
    {"cmdGetUpdatePatch", button, 5, "Download & Install Update", false, false},
    {"cmdGetUpdateFull", button, 5, "Download Full Program", false, false},
};

// A button's text as shown: its mnemonic's marker "&" left out ("&&" shows one "&").
QString withoutMnemonic(const QString& text) {
    // Each '&' drops itself and keeps the character after it: "&OK" gives "OK" and "a && b" gives
    // "a & b". A lone '&' at the very end is kept, since no character follows it.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// What a control shows: a custom control's Caption, else the text of a label, box or button.
QString shownText(const QWidget* widget) {
    // Custom controls expose their text through a Caption property; an invalid QVariant means the
    // widget has none, so the text property is used instead.
    const QVariant caption = widget->property("Caption");
    if (caption.isValid())
        return caption.toString();
    const QString text = widget->property("text").toString();
    // Only buttons lose their mnemonic markers; a label's or line edit's '&' is compared as it
    // stands.
    return qobject_cast<const QAbstractButton*>(widget) ? withoutMnemonic(text) : text;
}

class MainFormTest : public ::testing::Test {
protected:
    // The font substitute and the picture resources are set up before setupUi, so the widgets it
    // creates find them.
    MainFormTest() {
        controls::installVerdanaSubstitute();
        ui::initResources();
        form.setupUi(&window);
    }

    // Finds a descendant by object name. It gives null when the name is absent or the widget is
    // not of type Widget, which the tests ASSERT against.
    template <class Widget = QWidget> Widget* control(const char* name) const {
        return window.findChild<Widget*>(QString::fromLatin1(name));
    }
    // Shows the form so that its style sheet has given every control its font.
    void showForm() {
        window.show();
        window.ensurePolished();
        for (QWidget* child : window.findChildren<QWidget*>())
            child->ensurePolished();
    }
    // A widget's rectangle in window coordinates, so controls under different parents compare in
    // one frame of reference.
    QRect placeInForm(const QWidget* widget) const {
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    }

    test::SandboxRoot sandbox;
    QWidget window;
    Ui::frmMain form;
};

TEST_F(MainFormTest, EveryControlIsInItsFrameWithItsKindTextAndState) {
    for (const DesignedControl& designed : designedControls) {
        SCOPED_TRACE(designed.name);
        const QWidget* widget = control(designed.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), designed.className);
        // Controls outside the frames must hang straight off the window; controls in a frame may
        // sit at any depth under that page.
        if (designed.frame == outsideTheFrames) {
            EXPECT_TRUE(widget->parentWidget() == &window);
        } else {
            const QWidget* frame = form.fraOptions->widget(designed.frame);
            EXPECT_TRUE(frame->isAncestorOf(widget)) << "on frame " << designed.frame;
        }
        if (designed.text) {
            EXPECT_EQ(shownText(widget), QString::fromUtf8(designed.text));
        }
        // isHidden, not isVisible: the form is never shown in this test, so only explicitly hidden
        // controls report true.
        EXPECT_EQ(widget->isHidden(), designed.hidden);
        EXPECT_EQ(widget->isEnabled(), designed.enabled);
    }
}

TEST_F(MainFormTest, SixFramesInTabOrderTheFirstInFrontAndHelpFileEmpty) {
    // Pages are named fraOptions_0 to fraOptions_5 by index, so page order in the .ui file must
    // follow the tab order.
    ASSERT_EQ(form.fraOptions->count(), 6);
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(form.fraOptions->widget(index)->objectName(),
                  QStringLiteral("fraOptions_%1").arg(index));
    EXPECT_EQ(form.fraOptions->currentIndex(), 0);
    EXPECT_TRUE(form.fraOptions->widget(4)->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(form.TabStrip1->count(), 0) << "the window adds its tabs itself";
}

TEST_F(MainFormTest, WindowAndMainControlsHaveTheirPlaces) {
    showForm(); // the frames take the stack's size when it is shown
    // Client 8295 x 4365 twips; the rest in twips as designed, 15 to a pixel.
    EXPECT_EQ(window.size(), QSize(553, 291));
    // TabStripPage is not in designedControls; its place, a little wider and taller than the
    // stack's, is checked only here.
    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"Image1", {8, 16, 154, 265}},         {"fraOptions", {170, 37, 372, 237}},
        {"fraOptions_0", {170, 37, 372, 237}}, {"fraOptions_5", {170, 37, 372, 237}},
        {"TabStripPage", {168, 30, 377, 253}}, {"TabStrip1", {168, 10, 377, 21}},
    };
    for (const auto& expected : places) {
        SCOPED_TRACE(expected.name);
        const QWidget* widget = control(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(placeInForm(widget), expected.place);
    }
    // Each frame, brought to the front, fills the stack.
    for (int index = 0; index < form.fraOptions->count(); ++index) {
        // A page not in front may keep an older size, so each one is brought forward before it is
        // measured.
        form.fraOptions->setCurrentIndex(index);
        // The stack's own rectangle in window coordinates, as checked for fraOptions above.
        EXPECT_EQ(placeInForm(form.fraOptions->currentWidget()), QRect(170, 37, 372, 237));
    }
    // The tab page lies beneath the tabs and the frames.
    const QObjectList& order = window.children();
    // QWidget children stack in creation order with later ones on top, so a lower index means
    // drawn beneath.
    EXPECT_LT(order.indexOf(control("TabStripPage")), order.indexOf(form.TabStrip1));
    EXPECT_LT(order.indexOf(control("TabStripPage")), order.indexOf(form.fraOptions));
}

TEST_F(MainFormTest, ControlsThatShareAPlaceShareIt) {
    EXPECT_EQ(form.lblSE->geometry(), form.lblExample->geometry());
    const std::pair<QWidget*, QWidget*> stages[] = {{form.imgArrow1, form.imgCheck1},
                                                    {form.imgArrow2, form.imgCheck2},
                                                    {form.imgArrow3, form.imgCheck3}};
    for (const auto& [arrow, check] : stages) {
        SCOPED_TRACE(arrow->objectName().toStdString());
        EXPECT_EQ(arrow->geometry(), check->geometry());
        EXPECT_EQ(arrow->size(), QSize(32, 32)); // 480 twips
        // Each stage's picture stands left of its text box, on its row.
        const QLineEdit* box = arrow == form.imgArrow1   ? form.txtContacting
                               : arrow == form.imgArrow2 ? form.txtChecking
                                                         : form.txtDownloading;
        // right() is the last pixel column, so the picture may touch its box but not overlap it.
        EXPECT_LT(arrow->geometry().right(), box->x());
        // The point at the arrow's left edge and the box's centre height must fall inside the
        // arrow, which puts picture and box on one row.
        EXPECT_TRUE(arrow->geometry().contains(arrow->x(), box->geometry().center().y()));
    }
}

TEST_F(MainFormTest, NoControlReachesOutOfItsParent) {
    showForm();
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QWidget* parent = widget->parentWidget();
        // Parents that place their own parts are skipped, as is everything inside the list view,
        // whose internal widgets need not fit.
        if (!parent || parent == form.fraOptions || parent == form.TabStrip1 ||
            form.ListView1->isAncestorOf(widget))
            continue; // the stack, the tab bar and the list view place their own parts
        // A frame in the stack has the stack's size once it is in front.
        const QRect area =
            parent->parentWidget() == form.fraOptions ? form.fraOptions->rect() : parent->rect();
        // contains() with a QRect requires the whole child rectangle inside, so even a one-pixel
        // overhang fails.
        EXPECT_TRUE(area.contains(widget->geometry()))
            << widget->objectName().toStdString() << " in " << parent->objectName().toStdString();
    }
}

TEST_F(MainFormTest, FontsAreVerdanaInTheDesignedSizesAndStyles) {
    showForm();
    const struct {
        const char* name;
        qreal points;
        bool bold;
        bool italic;
    } fonts[] = {
        {"lblTotalSites", 8.25, false, false}, {"lblWorking", 8.25, true, true},
        {"Label3D3", 8.25, true, false},       {"lblExample", 8.25, false, true},
        {"lblSE", 8.25, true, false},          {"txtURL", 8.25, false, false},
        {"Label3D4", 8.25, true, false},       {"lblWorking2", 8.25, true, true},
        {"optIE", 8.25, false, false},         {"ListView1", 8.25, false, false},
        {"ARGradient1", 14.25, true, true},    {"lblWeb", 8.25, false, false},
        {"txtContacting", 8.25, false, false}, {"TabStrip1", 8.25, false, false},
    };
    for (const auto& expected : fonts) {
        SCOPED_TRACE(expected.name);
        const QFont font = control(expected.name)->font();
        // QFontInfo reports the family actually matched, so this fails if the substitute installed
        // by the fixture is not the one in use.
        EXPECT_EQ(QFontInfo(font).family(), controls::verdanaFamily());
        // DOUBLE_EQ allows only rounding noise, so a size set as 8 or 8.3 points fails against the
        // designed 8.25.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), expected.points);
        EXPECT_EQ(font.bold(), expected.bold);
        EXPECT_EQ(font.italic(), expected.italic);
    }
}

// Every XDWButton the form holds must pass these checks, not only the ones a test names.
TEST_F(MainFormTest, EveryButtonHasTheFlatBoldLook) {
    showForm();
    const auto buttons = window.findChildren<controls::XDWButton*>();
    EXPECT_EQ(buttons.size(), 10);
    for (const controls::XDWButton* flat : buttons) {
        SCOPED_TRACE(flat->objectName().toStdString());
        // Colours are compared as the raw unsigned values the control stores.
        EXPECT_EQ(flat->hoverColor(), 0xFFFFFFu);
        EXPECT_EQ(flat->backColor(), 0x8000000Du);
        EXPECT_EQ(flat->buttonBorderStyle(), 1);
        EXPECT_TRUE(flat->font().bold());
        EXPECT_DOUBLE_EQ(flat->font().pointSizeF(), 8.25);
        // The caption fits the face on one line.
        EXPECT_LE(QFontMetrics(flat->font()).horizontalAdvance(flat->caption()), flat->width() - 8);
    }
}

TEST_F(MainFormTest, TheSixTabsFitTheStripWithoutScrolling) {
    // The window adds these captions itself at run time; they are added here so the strip can be
    // measured holding all six.
    for (const char* caption :
         {"Single URL", "Bookmarks", "Edit URLS", "About", "Help File", "Update"})
        form.TabStrip1->addTab(QString::fromLatin1(caption));
    showForm();
    EXPECT_FALSE(form.TabStrip1->usesScrollButtons());
    // tabRect(5) is the last of the six tabs, and its right edge must stay within the strip's last
    // pixel column, width - 1.
    EXPECT_LE(form.TabStrip1->tabRect(5).right(), form.TabStrip1->width() - 1);
    // The tabs stand on the tab page.
    EXPECT_GE(form.TabStrip1->tabRect(0).height() + form.TabStrip1->y(),
              control("TabStripPage")->y());
}

TEST_F(MainFormTest, OneLineTextsFitTheirLabels) {
    showForm();
    // Three labels are checked; each caption must fit on one line within its label's width.
    for (const controls::Label3D* label : {form.lblExample, form.lblTotalSites, form.Label3D4}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->caption()), label->width());
    }
}

TEST_F(MainFormTest, TextBoxesAreGreyAndTheStageBoxesReadOnly) {
    const struct {
        QLineEdit* box;
        QColor base;
        bool readOnly;
    } boxes[] = {
        {form.txtURL, QColor(192, 192, 192), false},
        {form.txtComment, QColor(192, 192, 192), false},
        {form.txtContacting, QColor(128, 128, 128), true},
        {form.txtChecking, QColor(128, 128, 128), true},
        {form.txtDownloading, QColor(128, 128, 128), true},
    };
    for (const auto& expected : boxes) {
        SCOPED_TRACE(expected.box->objectName().toStdString());
        // Base is the role that fills the edit area: the editable boxes get 192 grey, the
        // read-only stage boxes 128 grey, all with black text.
        EXPECT_EQ(expected.box->palette().color(QPalette::Base), expected.base);
        EXPECT_EQ(expected.box->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(expected.box->isReadOnly(), expected.readOnly);
    }
}

TEST_F(MainFormTest, BrowserChoiceStartsAtInternetExplorerAndIsExclusive) {
    EXPECT_TRUE(form.optIE->isChecked());
    EXPECT_FALSE(form.optNetscape->isChecked());
    EXPECT_FALSE(form.optOpera->isChecked());
    EXPECT_FALSE(form.optChromium->isChecked());
    // click() goes through the radio buttons' auto-exclusivity among siblings, so checking one
    // unchecks the one checked before.
    form.optOpera->click();
    EXPECT_FALSE(form.optIE->isChecked());
    EXPECT_TRUE(form.optOpera->isChecked());
    form.optChromium->click();
    EXPECT_FALSE(form.optOpera->isChecked());
    EXPECT_TRUE(form.optChromium->isChecked());
    // Each option stands under its browser's picture.
    const std::pair<QWidget*, QWidget*> columns[] = {{form.imgIE, form.optIE},
                                                     {form.imgNetscape, form.optNetscape},
                                                     {form.imgOpera, form.optOpera}};
    for (const auto& [picture, option] : columns) {
        // The picture's bottom row lies above the option's top, and the picture's centre column
        // falls within the option's width.
        EXPECT_LT(picture->geometry().bottom(), option->y());
        EXPECT_TRUE(option->geometry().contains(picture->geometry().center().x(), option->y()));
    }
}

TEST_F(MainFormTest, TheChromiumOptionFitsBesideTheDesignedOnes) {
    showForm();
    // The three designed options and their pictures keep their places in the framed area.
    const struct {
        QWidget* control;
        QRect place;
    } designed[] = {
        {form.imgIE, {48, 44, 32, 32}},        {form.optIE, {3, 78, 122, 20}},
        {form.imgNetscape, {161, 44, 32, 32}}, {form.optNetscape, {139, 78, 76, 20}},
        {form.imgOpera, {274, 44, 32, 32}},    {form.optOpera, {261, 78, 58, 20}},
    };
    // These places are relative to the shared parent, not the window, since geometry() is used
    // here rather than placeInForm.
    for (const auto& expected : designed)
        EXPECT_EQ(expected.control->geometry(), expected.place)
            << expected.control->objectName().toStdString();
    // The fourth lies in the same area, over no other control, its picture on the button.
    const QRect chromium = form.optChromium->geometry();
    EXPECT_EQ(form.optChromium->parentWidget(), form.optIE->parentWidget());
    EXPECT_TRUE(form.optChromium->parentWidget()->rect().contains(chromium));
    // Only direct children of the shared parent are compared, so widgets nested deeper are never
    // counted as overlaps.
    for (QWidget* other : form.optChromium->parentWidget()->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (other == form.optChromium)
            continue;
        EXPECT_FALSE(other->geometry().intersects(chromium))
            << other->objectName().toStdString() << " at " << other->y() << "+" << other->height();
    }
    EXPECT_FALSE(form.optChromium->icon().isNull());
    EXPECT_FALSE(form.optChromium->toolTip().isEmpty());
    // Each option has a key of its own.
    QList<QKeySequence> keys;
    for (const QRadioButton* option :
         {form.optIE, form.optNetscape, form.optOpera, form.optChromium}) {
        // QKeySequence::mnemonic takes the key after a single '&' in the text; it is empty when
        // the text has none, which the first check rejects.
        const QKeySequence key = QKeySequence::mnemonic(option->text());
        EXPECT_FALSE(key.isEmpty()) << option->objectName().toStdString();
        EXPECT_FALSE(keys.contains(key)) << option->objectName().toStdString();
        keys.append(key);
    }
}

TEST_F(MainFormTest, SiteListIsAFlatSingleRowSelectionList) {
    const QTableView* list = form.ListView1;
    // Rows as a report list shows them: no grid, no row numbers, one line each.
    EXPECT_FALSE(list->showGrid());
    // A hidden vertical header removes the row numbers, and stretchLastSection lets the last
    // column take any spare width.
    EXPECT_TRUE(list->verticalHeader()->isHidden());
    EXPECT_FALSE(list->wordWrap());
    EXPECT_TRUE(list->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(list->alternatingRowColors());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // Editing starts only on a double click or the edit key, not on a single click or typing.
    EXPECT_EQ(list->editTriggers(),
              QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

TEST_F(MainFormTest, ProgressBarIsFlatAndEmpty) {
    EXPECT_TRUE(form.ProgressBar1->isFlat());
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->min(), 0);
    EXPECT_EQ(form.ProgressBar1->max(), 100);
}

TEST_F(MainFormTest, ControlsCarryTheirDesignedColours) {
    EXPECT_EQ(form.ProgressBar1->backColor(), 0x8000000Au); // the active border
    EXPECT_EQ(form.ProgressBar1->barColor(), 0x400000u);    // a very dark blue
    for (const controls::XLinkLabel* link : {form.lblWeb, form.lblEmail}) {
        SCOPED_TRACE(link->objectName().toStdString());
        // At rest the link has no underline; hovering switches both the colour value and the
        // underline.
        EXPECT_EQ(link->normTextColor(), 0u);
        EXPECT_EQ(link->hoverTextColor(), 0xC00000u);
        EXPECT_FALSE(link->normUnderline());
        EXPECT_TRUE(link->hoverUnderline());
    }
    // "Working ..." keeps no colours of its own: white text over a black copy.
    EXPECT_EQ(form.lblWorking->foreColor2(), 0xFFFFFFu);
    EXPECT_EQ(form.lblWorking->foreColor1(), 0u);
}

TEST_F(MainFormTest, AboutFrameBannerLinksAndNotice) {
    const controls::GradientBand* banner = form.ARGradient1;
    EXPECT_EQ(banner->color1(), 0x808080u);
    EXPECT_EQ(banner->color2(), 0xE0E0E0u);
    EXPECT_EQ(banner->steps(), 255);
    EXPECT_TRUE(banner->hasBorder());
    EXPECT_EQ(banner->foreColor(), 0u);
    EXPECT_EQ(banner->shadowColor(), 0xE0E0E0u);
    EXPECT_EQ(banner->shadowOffset(), QPoint(-10, -20)); // left of and above the black copy
    // The banner must end left of the picture button, and the two links and then the legal notice
    // stand below it.
    EXPECT_LT(banner->geometry().right(), form.imgTell->x()) << "the picture is right of it";

    // The pointing hand marks the picture as clickable.
    EXPECT_EQ(form.imgTell->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.lblWeb->url(), QStringLiteral("https://www.ombrel.com/"));
    EXPECT_EQ(form.lblEmail->url(), QStringLiteral("mailto:sales@ombrel.com"));
    EXPECT_EQ(form.lblEmail->toolTip(), QStringLiteral("Send Email"));
    EXPECT_GT(form.lblWeb->y(), banner->geometry().bottom());
    EXPECT_GT(form.lblEmail->y(), banner->geometry().bottom());

    // The notice is checked only for two phrases, so the rest of its wording may change.
    EXPECT_TRUE(form.lblLegal->text().contains(QStringLiteral("Ombrel Inc.")));
    EXPECT_TRUE(form.lblLegal->text().contains(QStringLiteral("Copyright")));
    EXPECT_GT(form.lblLegal->y(), form.lblEmail->geometry().bottom());
}

TEST_F(MainFormTest, EveryPictureIsDrawn) {
    for (const char* name :
         {"Image1", "imgIE", "imgNetscape", "imgOpera", "imgTell", "imgUpdate", "imgArrow1",
          "imgArrow2", "imgArrow3", "imgCheck1", "imgCheck2", "imgCheck3"}) {
        SCOPED_TRACE(name);
        // control<QLabel> gives null for a picture that is not a QLabel, so imgTell's
        // XPictureButton must derive from QLabel for this to pass.
        const QLabel* picture = control<QLabel>(name);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
        // Scaled contents stretch each pixmap to its label's size, so the artwork need not match
        // the label in pixels.
        EXPECT_TRUE(picture->hasScaledContents());
    }
    EXPECT_NE(form.Image1->frameShape(), QFrame::NoFrame) << "the artwork has a border";
    // The site list's row and column header pictures, set by the window.
    for (const char* name : {"site-row", "header-dns", "header-url", "header-desc"}) {
        SCOPED_TRACE(name);
        // These pictures are not on the form; each is loaded straight from the resources, for
        // example site-row from :/pictures/site-row.svg. A null QPixmap means the file is missing
        // or cannot be drawn.
        EXPECT_FALSE(
            QPixmap(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name))).isNull());
    }
}

TEST_F(MainFormTest, OperableControlsHaveAccessibleNames) {
    const struct {
        const char* name;
        const char* accessibleName;
    } names[] = {
        {"txtURL", "Web address to add"},
        {"txtComment", "Comment (optional)"},
        {"ListView1", "List of sites"},
        {"optIE", "Internet Explorer"},
        {"optNetscape", "Netscape"},
        {"optOpera", "Opera"},
        {"optChromium", "Chromium"},
        {"cmdSingleOK", "OK"},
        {"cmdGetUpdatePatch", "Download & Install Update"},
        {"lblEmail", "Email Sales Department"},
        {"lblWeb", "www.ombrel.com"},
        {"imgTell", "Tell a friend"},
    };
    for (const auto& expected : names) {
        SCOPED_TRACE(expected.name);
        // The Name text of this interface is what assistive tools read out for the control.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(control(expected.name));
        ASSERT_NE(accessible, nullptr);
        // Compared exactly, so "Download & Install Update" must keep its '&' in the accessible
        // name.
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(expected.accessibleName));
    }
    // Nothing that takes the keyboard focus is left without a name.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Every widget that can take the focus needs a non-empty name, so a new text box or button
        // added without one fails here; the internal parts of the list view and the tab bar are
        // exempt.
        if (widget->focusPolicy() == Qt::NoFocus || form.ListView1->isAncestorOf(widget) ||
            form.TabStrip1->isAncestorOf(widget))
            continue; // the list view's and the tab bar's own parts
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

} // namespace
} // namespace fp
