/*
 * Checks how each dialog looks once built: fixed size and control geometry, a title-less window
 * with a sunken frame, button and label styling, fixed texts and where they wrap, pictures, screen
 * placement, and what a screen reader is given. Dialogs come from test::allDialogForms, either by
 * iterating it or by name through makeForm, and controls are found by objectName. formLayouts
 * holds the expected pixel geometry per form. The supported-endings text is compared with the
 * import's bookmarks::kSupportedDomains, so the dialog text and the filter must change together.
 */
#include "DialogForms.h"

#include "controls/Fonts.h"
#include "controls/Label3D.h"
#include "controls/XDWButton.h"
#include "import/SupportedDomains.h"
#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"
#include "ui/QuestionAnswer.h"

#include <QAccessible>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace fp {
namespace {

using test::DialogForm;

class DialogLookTest : public test::ProgramFixture {};

// A control's objectName and its geometry relative to the dialog, as QWidget::geometry reports it.
struct Place {
    const char* control;
    QRect rect;
};

// One form's fixed client size and the controls checked on it; controls not listed are not
// checked.
struct FormLayout {
    const char* form;
    QSize client;
    std::vector<Place> places;
};

// Client sizes and the places of the controls, in pixels.
const std::vector<FormLayout> formLayouts = {
    {"frmDone",
     {386, 111},
     {{"Image1", {8, 16, 32, 32}}, {"lblDone", {48, 16, 329, 41}}, {"cmdOK", {16, 80, 353, 25}}}},
    {"frmInfo",
     {305, 108},
     {{"Image1", {8, 16, 32, 32}}, {"lblInfo", {56, 32, 233, 41}}, {"cmdOK", {16, 80, 273, 25}}}},
    {"frmQuestion",
     {306, 109},
     {{"Image1", {8, 16, 32, 32}},
      {"lblQuestion", {56, 32, 233, 41}},
      {"cmdYes", {16, 80, 129, 25}},
      {"cmdNo", {160, 80, 129, 25}}}},
    {"frmHint",
     {474, 204},
     {{"imgHint", {16, 16, 32, 32}},
      {"Label3D1", {64, 16, 105, 20}},
      {"Label3D2", {64, 37, 401, 131}},
      {"Image1", {0, 136, 64, 64}},
      {"cmdOK", {64, 176, 401, 25}}}},
    {"frmSupported",
     {314, 174},
     {{"Label3", {8, 16, 257, 25}},
      {"Label2", {10, 15, 257, 25}},
      {"Line3", {8, 47, 297, 1}},
      {"Line1", {8, 48, 297, 1}},
      {"Label3D1", {8, 56, 185, 17}},
      {"Line4", {8, 75, 297, 1}},
      {"Line2", {8, 76, 297, 1}},
      {"Label1", {8, 80, 297, 49}},
      {"cmdOK", {8, 144, 297, 25}}}},
};

// Compares C-string contents with qstrcmp and returns a new unparented instance, or nullptr for an
// unknown name; callers dereference the result unchecked, so only names in allDialogForms may be
// passed.
std::unique_ptr<QDialog> makeForm(const char* name) {
    for (const DialogForm& form : test::allDialogForms())
        if (qstrcmp(form.name, name) == 0)
            return form.make(nullptr);
    return nullptr;
}

// findChild searches all descendants by default and returns the first match, or nullptr.
QWidget* control(const QDialog& dialog, const char* name) {
    return dialog.findChild<QWidget*>(QString::fromLatin1(name));
}

// Size, minimum and maximum all equal the client size, so the dialog cannot be resized; frmDone,
// for example, must be exactly 386 by 111.
TEST_F(DialogLookTest, FormsHaveTheirClientSizeAndControlPlaces) {
    for (const FormLayout& layout : formLayouts) {
        SCOPED_TRACE(layout.form);
        const auto dialog = makeForm(layout.form);
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(layout.form));
        EXPECT_EQ(dialog->size(), layout.client);
        EXPECT_EQ(dialog->minimumSize(), layout.client);
        EXPECT_EQ(dialog->maximumSize(), layout.client);
        for (const Place& place : layout.places) {
            SCOPED_TRACE(place.control);
            const QWidget* widget = control(*dialog, place.control);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->geometry(), place.rect);
        }
    }
}

// Window type exactly Qt::Dialog, with CustomizeWindowHint set and none of the title, system-menu,
// close or min/max hints, gives a window without a title bar; its title must also be empty.
TEST_F(DialogLookTest, FormsShareTheFrameWithoutTitleBarAndTheEtchedFrame) {
    for (const DialogForm& form : test::allDialogForms()) {
        SCOPED_TRACE(form.name);
        const auto dialog = form.make(nullptr);
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                          Qt::WindowCloseButtonHint, Qt::WindowMinMaxButtonsHint})
            EXPECT_FALSE(flags & hint) << hint;
        EXPECT_TRUE(dialog->windowTitle().isEmpty());

        const auto* frame = dialog->findChild<QFrame*>(QStringLiteral("Frame1"));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->frameShape(), QFrame::Box);
        EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(frame->x(), 0);
        EXPECT_EQ(frame->width(), dialog->width());
        // The frame spans the full width and reaches the bottom edge; only its top may sit up to 6
        // pixels down.
        EXPECT_EQ(frame->geometry().bottom(), dialog->rect().bottom());
        EXPECT_LE(frame->y(), 6) << "the frame's top line sits just below the top edge";
        // Beneath every other control.
        EXPECT_EQ(dialog->children().indexOf(const_cast<QFrame*>(frame)), 0);
    }
}

TEST_F(DialogLookTest, ButtonsAreFlatBoldAndEtched) {
    for (const DialogForm& form : test::allDialogForms()) {
        SCOPED_TRACE(form.name);
        const auto dialog = form.make(nullptr);
        // Every XDWButton in the form, found recursively; each form must have at least one.
        const auto buttons = dialog->findChildren<controls::XDWButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (const controls::XDWButton* button : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_EQ(button->hoverColor(), 16777215u);
            EXPECT_EQ(button->backColor(), 0x8000000Du);
            EXPECT_EQ(button->buttonBorderStyle(), 1);
            EXPECT_EQ(button->font().family(), controls::verdanaFamily());
            // 8.25 is exact in binary, so the double comparison is not thrown off by rounding.
            EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 8.25);
            EXPECT_TRUE(button->font().bold());
            EXPECT_TRUE(button->buttonPicture().isNull());
        }
    }
}

// frmQuestion is checked for cmdYes and cmdNo, every other form for cmdOK.
TEST_F(DialogLookTest, ButtonCaptions) {
    const struct {
        const char* form;
        const char* button;
        const char* caption;
    } cases[] = {
        {"frmDone", "cmdOK", "OK"},       {"frmInfo", "cmdOK", "OK"},
        {"frmQuestion", "cmdYes", "Yes"}, {"frmQuestion", "cmdNo", "No"},
        {"frmHint", "cmdOK", "OK"},       {"frmSupported", "cmdOK", "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.button);
        const auto dialog = makeForm(c.form);
        const auto* button = dialog->findChild<controls::XDWButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->caption(), QString::fromLatin1(c.caption));
    }
}

// Each listed text control must use the family controls::verdanaFamily() returns, at the given
// size and style; the labels in the second table also need top alignment, word wrap and plain
// text.
TEST_F(DialogLookTest, TextFontsAndAlignmentsAsDesigned) {
    const struct {
        const char* form;
        const char* control;
        qreal points;
        bool bold;
        bool italic;
    } cases[] = {
        {"frmDone", "lblDone", 8.25, true, false},
        {"frmInfo", "lblInfo", 8.25, false, false},
        {"frmQuestion", "lblQuestion", 8.25, true, false},
        {"frmHint", "Label3D1", 12, true, false},
        {"frmHint", "Label3D2", 8.25, false, false},
        {"frmSupported", "Label3", 14.25, true, true},
        {"frmSupported", "Label2", 14.25, true, true},
        {"frmSupported", "Label3D1", 8.25, true, false},
        {"frmSupported", "Label1", 8.25, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.control);
        const auto dialog = makeForm(c.form);
        const QWidget* widget = control(*dialog, c.control);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->font().family(), controls::verdanaFamily());
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), c.points);
        EXPECT_EQ(widget->font().bold(), c.bold);
        EXPECT_EQ(widget->font().italic(), c.italic);
    }

    // Only frmQuestion centres its message; the others are left-aligned.
    const struct {
        const char* form;
        const char* label;
        Qt::Alignment horizontal;
    } labels[] = {
        {"frmDone", "lblDone", Qt::AlignLeft},
        {"frmInfo", "lblInfo", Qt::AlignLeft},
        {"frmQuestion", "lblQuestion", Qt::AlignHCenter},
        {"frmSupported", "Label1", Qt::AlignLeft},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(std::string(l.form) + " " + l.label);
        const auto dialog = makeForm(l.form);
        const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(l.label));
        ASSERT_NE(label, nullptr);
        // Masked so the AlignTop flag, checked next, does not spoil the comparison.
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, l.horizontal);
        EXPECT_TRUE(label->alignment() & Qt::AlignTop);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

// The message labels are empty until a message is put in them, so a fresh dialog shows no leftover
// text.
TEST_F(DialogLookTest, MessageLabelsStartEmpty) {
    for (const auto& [form, label] :
         {std::pair{"frmDone", "lblDone"}, std::pair{"frmInfo", "lblInfo"},
          std::pair{"frmQuestion", "lblQuestion"}}) {
        SCOPED_TRACE(form);
        const auto dialog = makeForm(form);
        EXPECT_EQ(test::labelText(dialog.get(), QString::fromLatin1(label)), QString());
    }
}

TEST_F(DialogLookTest, HintTextHasItsBlanksAndThePortalInBothPlaces) {
    ui::frmHint dialog;
    EXPECT_EQ(test::labelText(&dialog, QStringLiteral("Label3D1")), QStringLiteral("Quick Start:"));
    const QString hint = test::labelText(&dialog, QStringLiteral("Label3D2"));

    const QString first = QStringLiteral(
        "Since this is the first time you have run Fleetpath XP. Let me show you the quickest way "
        "to compare the difference between regular browsing and browsing with URL's added by "
        "Fleetpath XP.");
    const QString goTo = QStringLiteral("Goto for example ");
    // The hint is the first sentence, 96 blanks, then "Goto for example "; the blanks are what
    // push "Goto" onto its own line in the line-break test.
    ASSERT_TRUE(hint.startsWith(first + QString(96, QLatin1Char(' ')) + goTo));

    // Offset just past "Goto for example ", where the first copy of the portal starts.
    const qsizetype portalStart = first.size() + 96 + goTo.size();
    const QString afterFirstPortal = QStringLiteral(
        " in Internet Explorer and take note of the speed it loads until it's completely done "
        "loading. Next add ");
    // indexOf returns -1 when the following text is missing, which also fails ASSERT_GT; equal
    // offsets would mean an empty portal.
    const qsizetype portalEnd = hint.indexOf(afterFirstPortal, portalStart);
    ASSERT_GT(portalEnd, portalStart);
    const QString portal = hint.mid(portalStart, portalEnd - portalStart);
    EXPECT_TRUE(portal.startsWith(QStringLiteral("www.")));
    EXPECT_FALSE(portal.contains(QLatin1Char(' ')));

    EXPECT_EQ(hint,
              first + QString(96, QLatin1Char(' ')) + goTo + portal + afterFirstPortal + portal +
                  QStringLiteral(" in Fleetpath XP. After it has been added, click on Refresh "
                                 "in Internet Explorer to make sure it is not reading from "
                                 "the cache and take note of the new speed that the page "
                                 "loads in. You should notice quite a difference."));
}

TEST_F(DialogLookTest, SupportedDomainsAreSetOutInColumns) {
    ui::frmSupported dialog;
    EXPECT_EQ(test::labelText(&dialog, QStringLiteral("Label3")),
              QStringLiteral("Ombrel - Fleetpath"));
    EXPECT_EQ(test::labelText(&dialog, QStringLiteral("Label2")),
              QStringLiteral("Ombrel - Fleetpath"));
    EXPECT_EQ(test::labelText(&dialog, QStringLiteral("Label3D1")),
              QStringLiteral("These sites are supported:"));

    const struct {
        const char* ending;
        int blanksAfter;
    } columns[] = {{".com", 6}, {".net", 7}, {".org", 6}, {".ch", 6}, {".sk", 6},
                   {".nu", 6},  {".uk", 2},  {".ru", 9},  {".at", 9}, {".gov", 5},
                   {".edu", 4}, {".hr", 6},  {".se", 7},  {".it", 3}, {".gr", 9},
                   {".nl", 9},  {".no", 7},  {".dk", 6},  {".de", 12}};
    // Starts with the single leading blank the label holds.
    QString expected(1, QLatin1Char(' '));
    for (const auto& column : columns)
        expected +=
            QString::fromLatin1(column.ending) + QString(column.blanksAfter, QLatin1Char(' '));
    // 1 leading blank, 62 characters of endings and 125 trailing blanks make 188; ".com" with its
    // 6 blanks takes 10, for example. This guards the table before the label is compared.
    ASSERT_EQ(expected.size(), 188);
    EXPECT_EQ(test::labelText(&dialog, QStringLiteral("Label1")), expected);
}

// The dialog keeps its own copy of the endings, set out in columns: it must name exactly the
// endings the import's filter accepts, in the order the filter tries them.
TEST_F(DialogLookTest, SupportedDomainsListsExactlyTheEndingsTheFilterAccepts) {
    ui::frmSupported dialog;
    // Splitting on blanks with SkipEmptyParts discards all the column padding, leaving just the
    // endings in order.
    const QStringList listed = test::labelText(&dialog, QStringLiteral("Label1"))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList accepted;
    // The filter's array is read from kFirstDomainIndex down to 0, so the label's first ending
    // must be the entry at kFirstDomainIndex and its last must be entry 0; entries past
    // kFirstDomainIndex are not expected.
    for (int index = bookmarks::kFirstDomainIndex; index >= 0; --index)
        accepted.append(QString(bookmarks::kSupportedDomains[size_t(index)]));
    EXPECT_EQ(listed, accepted);
}

TEST_F(DialogLookTest, SupportedTitleReadsEmbossedAndRulesAreEtched) {
    ui::frmSupported dialog;
    const auto* white = dialog.findChild<QLabel*>(QStringLiteral("Label3"));
    const auto* dark = dialog.findChild<QLabel*>(QStringLiteral("Label2"));
    // Label3 is white text and Label2 a non-white copy placed 2 pixels right and 1 pixel up of it
    // in formLayouts; neither fills its background, so the copy shows around the white text.
    EXPECT_EQ(white->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_NE(dark->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(white->autoFillBackground());
    EXPECT_FALSE(dark->autoFillBackground());
    // Later siblings are drawn above earlier ones, so the lower index is the one beneath.
    EXPECT_LT(dialog.children().indexOf(const_cast<QLabel*>(dark)),
              dialog.children().indexOf(const_cast<QLabel*>(white)))
        << "the dark copy lies beneath the white text";

    // Each rule pair is a dark line over a white one a pixel lower: Line3 at y 47 over Line1 at
    // 48, Line4 at 75 over Line2 at 76. autoFillBackground makes each line paint itself in its
    // Window colour.
    for (const auto& [name, colour] :
         {std::pair{"Line3", QColor(0x40, 0x40, 0x40)}, std::pair{"Line1", QColor(Qt::white)},
          std::pair{"Line4", QColor(0x40, 0x40, 0x40)}, std::pair{"Line2", QColor(Qt::white)}}) {
        SCOPED_TRACE(name);
        const QWidget* line = control(dialog, name);
        EXPECT_TRUE(line->autoFillBackground());
        EXPECT_EQ(line->palette().color(QPalette::Window), colour);
    }
}

TEST_F(DialogLookTest, TextsBreakIntoTheirDesignedLinesInTheFontInUse) {
    ui::frmHint hint;
    const auto* heading = hint.findChild<QWidget*>(QStringLiteral("Label3D1"));
    // lineStarts gives the offset where each wrapped line begins; {0} means the heading fits on
    // one line.
    EXPECT_EQ(ui::lineStarts(QStringLiteral("Quick Start:"), heading->font(), heading->width()),
              QList<qsizetype>{0});

    // The 96 blanks push "Goto" onto a line of its own.
    const auto* body = hint.findChild<QWidget*>(QStringLiteral("Label3D2"));
    const QString hintText = test::labelText(&hint, QStringLiteral("Label3D2"));
    const QList<qsizetype> hintLines = ui::lineStarts(hintText, body->font(), body->width());
    EXPECT_TRUE(hintLines.contains(hintText.indexOf(QStringLiteral("Goto"))));
    // The wrapped hint must fit the label's height: no more lines than whole line spacings in it.
    EXPECT_LE(hintLines.size(), body->height() / QFontMetrics(body->font()).lineSpacing());

    ui::frmSupported supported;
    const auto* endings = supported.findChild<QLabel*>(QStringLiteral("Label1"));
    const QString list = endings->text();
    // Three lines: .com to .uk, .ru to .it, then .gr to .de, holding seven, seven and five
    // endings.
    EXPECT_EQ(ui::lineStarts(list, endings->font(), endings->width()),
              QList<qsizetype>(
                  {0, list.indexOf(QStringLiteral(".ru")), list.indexOf(QStringLiteral(".gr"))}));
    EXPECT_LE(std::abs(endings->font().letterSpacing()), 1.0);
}

// All three Label3D controls share foreColor1 and phase 0; foreColor2 is 0 on frmHint's labels and
// a different value on frmSupported's.
TEST_F(DialogLookTest, EmbossedLabelsHaveTheirColours) {
    const struct {
        const char* form;
        const char* label;
        uint foreColor2;
    } cases[] = {{"frmHint", "Label3D1", 0},
                 {"frmHint", "Label3D2", 0},
                 {"frmSupported", "Label3D1", 0x80000012u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.label);
        const auto dialog = makeForm(c.form);
        const auto* label = dialog->findChild<controls::Label3D*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->foreColor1(), 16777215u);
        EXPECT_EQ(label->foreColor2(), c.foreColor2);
        EXPECT_EQ(label->phase(), 0);
    }
}

TEST_F(DialogLookTest, PicturesAreDrawnAtTheirSize) {
    const struct {
        const char* form;
        const char* picture;
    } cases[] = {{"frmDone", "Image1"},
                 {"frmInfo", "Image1"},
                 {"frmQuestion", "Image1"},
                 {"frmHint", "imgHint"},
                 {"frmHint", "Image1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.picture);
        const auto dialog = makeForm(c.form);
        const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(c.picture));
        ASSERT_NE(label, nullptr);
        const QPixmap picture = label->pixmap();
        ASSERT_FALSE(picture.isNull());
        // Compared in device-independent pixels, so a pixmap at a higher device pixel ratio still
        // matches the label's size.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), label->size());
        // Drawn, not blank: some pixels are opaque.
        const QImage image = picture.toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        // More than an eighth of the pixels must be opaque; for a 32 by 32 picture that is over
        // 128 of 1024.
        EXPECT_GT(opaque, image.width() * image.height() / 8);
    }
}

// The main window is small and near the top-left corner, so a dialog centred on it would land far
// from the screen's centre.
TEST_F(DialogLookTest, ShownCentredOnTheScreenNotOnTheMainWindow) {
    QWidget mainWindow;
    mainWindow.setGeometry(10, 40, 200, 150);
    mainWindow.show();
    for (const DialogForm& form : test::allDialogForms()) {
        SCOPED_TRACE(form.name);
        const auto dialog = form.make(&mainWindow);
        dialog->show();
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The window, frame included; the frame's width is known only once it is shown.
        const QPoint centre = dialog->frameGeometry().center();
        // A Manhattan distance of at most 4 is allowed; 3 pixels right and 1 down still passes.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 4);
    }
}

// The text goes straight onto the label, not through showMessage: 20 copies of a 34-character
// sentence, 680 characters, far more than a 41-pixel-high label holds. The dialog and label must
// keep their designed size.
TEST_F(DialogLookTest, LongMessageIsCutOffAndTheDialogDoesNotGrow) {
    ui::frmDone dialog;
    dialog.lblDone()->setText(QStringLiteral("A long message that does not fit. ").repeated(20));
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(386, 111));
    EXPECT_EQ(dialog.lblDone()->geometry(), QRect(48, 16, 329, 41));
}

TEST_F(DialogLookTest, CarriageReturnsInAMessageStartNewLines) {
    // The label as it looks with a text; the dialog keeps the text as set.
    const auto drawn = [](const QString& text) {
        ui::frmInfo dialog;
        dialog.lblInfo()->setText(text);
        // The stored text stays as set, carriage returns included; only the drawing differs.
        EXPECT_EQ(test::labelText(&dialog, QStringLiteral("lblInfo")), text);
        return dialog.lblInfo()->grab().toImage();
    };
    const QString first = QStringLiteral("You have the most current version.");
    const QString second = QStringLiteral("Thank you for using Fleetpath.");
    const QImage withBlankLine = drawn(first + QStringLiteral("\n\n") + second);
    // Two carriage returns draw the same as two line feeds, a blank line between the sentences.
    EXPECT_EQ(drawn(first + QStringLiteral("\r\r") + second), withBlankLine);
    // Two blanks draw differently, so the equal images above are not just the break being ignored.
    EXPECT_NE(drawn(first + QStringLiteral("  ") + second), withBlankLine);
    // CRLF counts as one break, not two: it draws like a single line feed.
    EXPECT_EQ(drawn(first + QStringLiteral("\r\n") + second),
              drawn(first + QStringLiteral("\n") + second));
}

// The accessible object of a dialog's control, by objectName.
QAccessibleInterface* accessibleChild(QAccessibleInterface* dialog, const QString& name) {
    for (int i = 0; i < dialog->childCount(); ++i) {
        QAccessibleInterface* child = dialog->child(i);
        if (child && child->object() && child->object()->objectName() == name)
            return child;
    }
    return nullptr;
}

TEST_F(DialogLookTest, ScreenReaderReadsTheMessageAndPressesTheButtons) {
    ui::frmQuestion dialog;
    dialog.lblQuestion()->setText(
        QStringLiteral("Are you sure you want to clear the entire list?"));
    dialog.show();

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    // The dialog's accessible name is a fixed title, and its description is the message text set
    // on lblQuestion.
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Fleetpath"));
    EXPECT_EQ(window->text(QAccessible::Description),
              QStringLiteral("Are you sure you want to clear the entire list?"));

    QAccessibleInterface* label = accessibleChild(window, QStringLiteral("lblQuestion"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name),
              QStringLiteral("Are you sure you want to clear the entire list?"));

    for (const auto& [name, caption] : {std::pair{"cmdYes", "Yes"}, std::pair{"cmdNo", "No"}}) {
        QAccessibleInterface* button = accessibleChild(window, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), QString::fromLatin1(caption));
        ASSERT_NE(button->actionInterface(), nullptr);
        // Each button must offer the standard press action so a screen reader can activate it.
        EXPECT_TRUE(button->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    // Cleared first, so the "7" checked afterwards must come from this press.
    ui::clearQuestionAnswer();
    accessibleChild(window, QStringLiteral("cmdNo"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // Pressing cmdNo through the accessibility interface must close the dialog and leave "7", as a
    // click on cmdNo does.
    EXPECT_TRUE(test::waitUntilClosed(&dialog));
    EXPECT_EQ(ui::QuestionAnswer(), QStringLiteral("7"));
}

// frmHint and frmSupported need a non-empty description and a direct accessible child whose name
// equals their heading text.
TEST_F(DialogLookTest, EveryDialogIsADialogWhoseTextAScreenReaderFinds) {
    const struct {
        const char* form;
        const char* name;
        const char* text;
    } cases[] = {{"frmHint", "Quick Start", "Quick Start:"},
                 {"frmSupported", "Supported Domains", "These sites are supported:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const auto dialog = makeForm(c.form);
        dialog->show();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_EQ(window->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_FALSE(window->text(QAccessible::Description).isEmpty());
        bool found = false;
        for (int i = 0; i < window->childCount(); ++i)
            found |= window->child(i)->text(QAccessible::Name) == QString::fromLatin1(c.text);
        EXPECT_TRUE(found) << "no accessible object reads " << c.text;
    }
}

} // namespace
} // namespace fp
