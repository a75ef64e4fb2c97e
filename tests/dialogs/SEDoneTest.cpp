/*
 * Tests frmSEDone, a modeless results dialog reached through a static Load that creates it on the
 * first call and returns the same instance while isLoaded is true. showResult unhides one of
 * twenty result labels laid out in a grid, and any other name changes nothing. Closing by button,
 * cmdClose_Click, Return or Enter unloads it: isLoaded turns false at once, but the widget is only
 * freed by a deferred delete. The fixture therefore frees a dialog still loaded and runs pending
 * deferred deletes after each test. The layout test compares pixel geometry, colours and fonts
 * with the design's twip sizes divided by 15.
 */
#include "controls/Fonts.h"
#include "controls/GradientBand.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"
#include "ui/frmSEDone.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fp {
namespace {

using ui::frmSEDone;

// The 20 result labels: name, caption, column and row.
struct ResultLabel {
    const char* name;
    const char* caption;
    // column runs 0 to 2 and row 0 to 7; both feed the expected geometry in the layout test.
    int column;
    int row;
};

// Listed column by column; shownResults reports names in this order, not in the order they were
// shown.
const ResultLabel resultLabels[] = {
    {"lblMC", "MetaCrawler", 0, 0},   {"lblExcite", "Excite", 0, 1},
    {"lblAV", "AltaVista", 0, 2},     {"lblYah", "YaHoo", 0, 3},
    {"lblWC", "WebCrawler", 0, 4},    {"lblLY", "Lycos", 0, 5},
    {"lblNF", "AOL NetFind", 0, 6},   {"lblIW", "IWon", 0, 7},
    {"lblGoog", "Google", 1, 0},      {"lblJeev", "Ask Jeeve's", 1, 1},
    {"lblgoto", "GoTo", 1, 2},        {"lblgo", "Go", 1, 3},
    {"lblNguide", "NetGuide", 1, 4},  {"lblDeja", "Deja", 1, 5},
    {"lblMSN", "MSN Search", 1, 6},   {"lblEur", "EuroSeek", 1, 7},
    {"lblLsmart", "LookSmart", 2, 0}, {"lblHB", "HotBot", 2, 1},
    {"lblBF", "BigFoot", 2, 2},       {"lblSnap", "Snap", 2, 3},
};

// Null when no QLabel has that name; shownResults skips such entries.
QLabel* resultLabel(const frmSEDone& dialog, const char* name) {
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

// Uses isHidden, which reflects only the label's own hidden flag, so a label counts as shown even
// while the dialog itself is hidden.
QStringList shownResults(const frmSEDone& dialog) {
    QStringList shown;
    for (const ResultLabel& result : resultLabels)
        if (const QLabel* label = resultLabel(dialog, result.name); label && !label->isHidden())
            shown.append(QString::fromLatin1(result.name));
    return shown;
}

class SEDoneTest : public test::ProgramFixture {
protected:
    // The font substitute is installed before any Load, so the family that LooksAsDesigned
    // compares with verdanaFamily() is in place.
    SEDoneTest() { controls::installVerdanaSubstitute(); }
    // Deletes a dialog that a test left loaded, then runs pending deferred deletes from unloads,
    // so each test starts with isLoaded false.
    ~SEDoneTest() override {
        if (frmSEDone::isLoaded())
            delete &frmSEDone::Load();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets an unloaded dialog go, as the event loop would.
    static void finishDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Load alone must not show the dialog; it stays hidden and non-modal until showModeless.
TEST_F(SEDoneTest, LoadsHiddenWithTheHeadingAndEveryResultHidden) {
    EXPECT_FALSE(frmSEDone::isLoaded());
    frmSEDone& dialog = frmSEDone::Load();
    EXPECT_TRUE(frmSEDone::isLoaded());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(shownResults(dialog).isEmpty());
    // The heading, drawn twice: both copies are labels of their own on the band.
    for (const char* copy : {"lblFront", "lblBack"}) {
        const auto* heading = dialog.findChild<QLabel*>(QLatin1String(copy));
        ASSERT_NE(heading, nullptr) << copy;
        EXPECT_EQ(heading->text(), QStringLiteral("Successfully Added:")) << copy;
        EXPECT_TRUE(heading->isVisibleTo(&dialog)) << copy;
    }
}

// Labels accumulate, and the table is walked in its own order, so each newly shown label must come
// last; after the loop all twenty are shown.
TEST_F(SEDoneTest, ShowResultShowsExactlyThatLabel) {
    frmSEDone& dialog = frmSEDone::Load();
    for (const ResultLabel& result : resultLabels) {
        SCOPED_TRACE(result.name);
        dialog.showResult(QString::fromLatin1(result.name));
        EXPECT_TRUE(shownResults(dialog).endsWith(QString::fromLatin1(result.name)));
    }
    EXPECT_EQ(shownResults(dialog).size(), 20);

    // An unknown name, an empty name and a non-result widget must neither add nor remove children,
    // which comparing the child lists catches.
    const QList<QWidget*> before = dialog.findChildren<QWidget*>();
    dialog.showResult(QStringLiteral("lblNoSuchEngine"));
    dialog.showResult(QString());
    dialog.showResult(QStringLiteral("Image1")); // the picture is not a result
    EXPECT_EQ(dialog.findChildren<QWidget*>(), before);
}

TEST_F(SEDoneTest, ResultLabelsStandInThreeColumnsWithTheirCaptions) {
    const frmSEDone& dialog = frmSEDone::Load();
    // Columns 1920 twips apart from 240, rows every 240 twips, each 1800 x 255 twips.
    for (const ResultLabel& result : resultLabels) {
        SCOPED_TRACE(result.name);
        const QLabel* label = resultLabel(dialog, result.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(result.caption));
        // Worked example for column 1, row 2: x = 16 + 128 = 144 and y = 76 + 32 = 108, size 120 x
        // 17. Here 1920 / 15 = 128, 240 / 15 = 16, 1800 / 15 = 120 and 255 / 15 = 17.
        EXPECT_EQ(label->geometry(),
                  QRect(16 + 128 * result.column, 76 + 16 * result.row, 120, 17));
        // Even the third column must fit inside the dialog.
        EXPECT_TRUE(dialog.rect().contains(label->geometry()));
    }
}

// While loaded, Load returns the same instance with its shown labels kept, both before and after
// showModeless.
TEST_F(SEDoneTest, LoadWhileLoadedReturnsTheSameDialogWithItsLabels) {
    frmSEDone& first = frmSEDone::Load();
    first.showResult(QStringLiteral("lblGoog"));
    // Still hidden (a run that failed part-way) ...
    EXPECT_EQ(&frmSEDone::Load(), &first);
    EXPECT_EQ(shownResults(first), QStringList{QStringLiteral("lblGoog")});
    // ... and open.
    first.showModeless();
    frmSEDone& second = frmSEDone::Load();
    EXPECT_EQ(&second, &first);
    EXPECT_TRUE(second.isVisible());
    second.showResult(QStringLiteral("lblAV"));
    second.showModeless();
    // The order follows the table, not the order of the showResult calls.
    EXPECT_EQ(shownResults(second),
              (QStringList{QStringLiteral("lblAV"), QStringLiteral("lblGoog")}));
}

// activeModalWidget staying null shows that showModeless does not go modal; a second call on a
// visible dialog keeps the same instance.
TEST_F(SEDoneTest, ShowModelessLeavesTheCallerRunningAndBringsItForward) {
    frmSEDone& dialog = frmSEDone::Load();
    dialog.showResult(QStringLiteral("lblSnap"));
    dialog.showModeless(); // returns at once
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    dialog.showModeless();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(&frmSEDone::Load(), &dialog);
}

// Close and Enter unload the dialog: it goes, and the next Load starts from the design.
TEST_F(SEDoneTest, CloseAndEnterUnload) {
    // Each entry is one way to close the dialog, run in turn on a freshly loaded, shown dialog.
    const struct {
        const char* way;
        std::function<void(frmSEDone&)> close;
    } ways[] = {
        {"Close clicked",
         [](frmSEDone& d) { EXPECT_TRUE(test::clickButton(&d, QStringLiteral("cmdClose"))); }},
        {"cmdClose_Click", [](frmSEDone& d) { d.cmdClose_Click(); }},
        {"Return", [](frmSEDone& d) { test::typeKey(&d, Qt::Key_Return); }},
        {"Enter", [](frmSEDone& d) { test::typeKey(&d, Qt::Key_Enter); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        frmSEDone& dialog = frmSEDone::Load();
        dialog.showResult(QStringLiteral("lblMC"));
        dialog.showModeless();
        // The QPointer follows the dialog after Load has let it go: right after closing it must
        // still exist but be hidden, and it becomes null only once deferred deletes run.
        const QPointer<frmSEDone> guard(&dialog);
        way.close(dialog);
        ASSERT_FALSE(frmSEDone::isLoaded());
        ASSERT_TRUE(guard);
        EXPECT_FALSE(guard->isVisible());
        finishDeletes();
        EXPECT_TRUE(guard.isNull());

        // A Load after unloading starts from the design with no results shown; deleting it
        // directly leaves isLoaded false for the next way.
        frmSEDone& next = frmSEDone::Load();
        EXPECT_TRUE(shownResults(next).isEmpty());
        EXPECT_FALSE(next.isVisible());
        delete &next;
    }
}

TEST_F(SEDoneTest, OtherKeysDoNothing) {
    frmSEDone& dialog = frmSEDone::Load();
    dialog.showResult(QStringLiteral("lblHB"));
    dialog.showModeless();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Delete, Qt::Key_F4, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        test::typeKey(&dialog, key);
        // Each key goes both through typeKey and straight to the dialog through QTest, so neither
        // path may close it or change the shown labels.
        QTest::keyClick(&dialog, key);
        EXPECT_TRUE(frmSEDone::isLoaded());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(shownResults(dialog), QStringList{QStringLiteral("lblHB")});
    }
}

TEST_F(SEDoneTest, LooksAsDesigned) {
    const frmSEDone& dialog = frmSEDone::Load();
    // Client 6090 x 3165 twips, fixed.
    EXPECT_EQ(dialog.size(), QSize(406, 211));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // CustomizeWindowHint without the title, system menu, close and min/max hints leaves a frame
    // with no title bar controls.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowCloseButtonHint, Qt::WindowMinMaxButtonsHint})
        EXPECT_FALSE(flags & hint) << hint;
    // The background is the system button-shadow colour, resolved against the dialog's own
    // palette.
    EXPECT_EQ(dialog.palette().color(QPalette::Window),
              controls::translateOleColor(controls::SystemColor::ButtonShadow, dialog.palette()));
    EXPECT_DOUBLE_EQ(dialog.font().pointSizeF(), 8.25);
    EXPECT_EQ(dialog.font().family(), controls::verdanaFamily());

    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"Image1", {8, 4, 64, 64}},    // 960 x 960 twips at the top left
        {"lblGrad", {80, 8, 318, 40}}, // right of it
        {"Line1", {80, 56, 318, 1}},   // under the band, black over white
        {"Line2", {80, 57, 318, 1}},   {"cmdClose", {272, 180, 126, 25}}, // bottom right
    };
    // Image1's 960 twips give 960 / 15 = 64 pixels square; each widget is looked up by name and
    // its geometry must match exactly.
    for (const auto& expected : places) {
        SCOPED_TRACE(expected.name);
        const QWidget* widget = dialog.findChild<QWidget*>(QString::fromLatin1(expected.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), expected.place);
    }
    const auto* picture = dialog.findChild<QLabel*>(QStringLiteral("Image1"));
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(
        dialog.findChild<QWidget*>(QStringLiteral("Line1"))->palette().color(QPalette::Window),
        QColor(Qt::black));
    EXPECT_EQ(
        dialog.findChild<QWidget*>(QStringLiteral("Line2"))->palette().color(QPalette::Window),
        QColor(Qt::white));

    const auto* band = dialog.findChild<controls::GradientBand*>(QStringLiteral("lblGrad"));
    // The band shades from mid grey to light grey in 255 steps and has a border.
    EXPECT_EQ(band->color1(), controls::oleRgb(128, 128, 128));
    EXPECT_EQ(band->color2(), controls::oleRgb(224, 224, 224));
    EXPECT_EQ(band->steps(), 255);
    EXPECT_TRUE(band->hasBorder());
    const auto* front = dialog.findChild<QLabel*>(QStringLiteral("lblFront"));
    const auto* back = dialog.findChild<QLabel*>(QStringLiteral("lblBack"));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->parentWidget(), band);
    EXPECT_EQ(back->parentWidget(), band);
    EXPECT_EQ(front->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(back->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The white copy lies 30 twips right of and 10 twips below the black one, under it.
    EXPECT_EQ(back->pos() - front->pos(), QPoint(2, 1));
    // Siblings created later paint on top, so back coming earlier among the band's children puts
    // the black front copy over the white one.
    EXPECT_LT(band->children().indexOf(back), band->children().indexOf(front));
    for (const QLabel* copy : {front, back}) {
        EXPECT_DOUBLE_EQ(copy->font().pointSizeF(), 14.25);
        EXPECT_TRUE(copy->font().bold());
        EXPECT_TRUE(copy->font().italic());
        EXPECT_FALSE(copy->autoFillBackground()) << "the band shows through";
    }

    // The Close button is a custom control, so its caption, bold font, colours and border style
    // are read through its own accessors.
    const auto* close = dialog.findChild<controls::XDWButton*>(QStringLiteral("cmdClose"));
    EXPECT_EQ(close->caption(), QStringLiteral("Close"));
    EXPECT_TRUE(close->font().bold());
    EXPECT_EQ(close->hoverColor(), 0xFFFFFFu);
    EXPECT_EQ(close->backColor(), 0x8000000Du);
    EXPECT_EQ(close->buttonBorderStyle(), 1);
}

// When a widget named frmMain exists, Load makes it the dialog's parent, yet the dialog stays a
// separate window; deleting the dialog directly also clears isLoaded.
TEST_F(SEDoneTest, BelongsToTheMainWindowWhenThereIsOne) {
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("frmMain"));
    frmSEDone& dialog = frmSEDone::Load();
    EXPECT_EQ(dialog.parentWidget(), &mainWindow);
    EXPECT_TRUE(dialog.isWindow());
    delete &dialog;
    EXPECT_FALSE(frmSEDone::isLoaded());
}

} // namespace
} // namespace fp
