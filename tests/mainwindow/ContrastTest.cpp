#include "MainWindowFixture.h"

#include "controls/GradientBand.h"
#include "controls/Label3D.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "controls/XLinkLabel.h"
#include "controls/XPictureButton.h"
#include "dialogs/DialogForms.h"
#include "ui/frmNews.h"
#include "ui/frmSEDone.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace fp::test {
namespace {

using controls::translateOleColor;

// The contrast ratio of two colours as the web's accessibility guidelines define it: from 1
// (the same) to 21 (black on white).
double relativeLuminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

constexpr double kReadable = 4.5;

// What lies behind a control: the colour of the nearest widget, itself included, that paints
// its background (a window, a widget that fills it, the custom controls with a back colour).
QColor backgroundOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* label = qobject_cast<const controls::Label3D*>(w))
            return translateOleColor(label->backColor(), label->palette());
        if (const auto* link = qobject_cast<const controls::XLinkLabel*>(w))
            return translateOleColor(link->backColor(), link->palette());
        if (w->isWindow() || w->autoFillBackground())
            return w->palette().color(w->backgroundRole());
    }
    return Qt::white;
}

// One text and what it is drawn on; an embossed text reads when either of its two copies
// stands out from the face.
struct Text {
    QString what;
    QList<QColor> copies;
    QColor background;

    double readability() const {
        double best = 0;
        for (const QColor& copy : copies)
            best = std::max(best, contrast(copy, background));
        return best;
    }
};

// A plain label's colour, and those of the labels laid over it with the same text: two
// labels that make one embossed title.
QList<QColor> copiesOf(const QLabel* label) {
    QList<QColor> copies;
    for (const QObject* sibling : label->parentWidget()->children()) {
        const auto* other = qobject_cast<const QLabel*>(sibling);
        if (other && other->text() == label->text() &&
            other->geometry().intersects(label->geometry()))
            copies.append(other->palette().color(other->foregroundRole()));
    }
    return copies;
}

// Every text a form draws, as its controls draw them now: captions, links at rest and under
// the pointer, buttons at rest and under the pointer, boxes, the selected row of a list, the
// banner, the tabs. Disabled controls are left out: their greyed text tells that they are off.
QList<Text> textsOf(QWidget* form) {
    QList<Text> texts;
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* w : widgets) {
        if (!w->isEnabled())
            continue;
        const QString name = form->objectName() + QLatin1Char(' ') + w->objectName();
        const QPalette& palette = w->palette();
        if (auto* label = qobject_cast<controls::Label3D*>(w)) {
            texts.append({name,
                          {translateOleColor(label->foreColor1(), palette),
                           translateOleColor(label->foreColor2(), palette)},
                          backgroundOf(w)});
        } else if (auto* button = qobject_cast<controls::XDWButton*>(w)) {
            const QColor face = translateOleColor(button->backColor(), palette);
            texts.append({name, {translateOleColor(button->textColor(), palette)}, face});
            texts.append({name + QStringLiteral(" (hover)"),
                          {translateOleColor(button->hoverColor(), palette)},
                          face});
        } else if (auto* link = qobject_cast<controls::XLinkLabel*>(w)) {
            texts.append({name, {link->currentTextColor()}, backgroundOf(w)});
            texts.append({name + QStringLiteral(" (hover)"),
                          {translateOleColor(link->hoverTextColor(), palette)},
                          backgroundOf(w)});
        } else if (auto* band = qobject_cast<controls::GradientBand*>(w)) {
            const QList<QColor> copies{translateOleColor(band->foreColor(), palette),
                                       translateOleColor(band->shadowColor(), palette)};
            for (const uint end : {band->color1(), band->color2()})
                texts.append({name, copies, translateOleColor(end, palette)});
        } else if (qobject_cast<controls::XPictureButton*>(w)) {
            // The tell-a-friend picture carries dark lettering on a clear ground.
            texts.append({name, {QColor(0x20, 0x30, 0x40)}, backgroundOf(w)});
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            texts.append({name, copiesOf(label), backgroundOf(w)});
        } else if (qobject_cast<QAbstractButton*>(w)) {
            texts.append({name, {palette.color(QPalette::WindowText)}, backgroundOf(w)});
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
            texts.append({name, {palette.color(QPalette::Text)}, palette.color(QPalette::Base)});
        } else if (qobject_cast<QAbstractItemView*>(w)) {
            texts.append({name, {palette.color(QPalette::Text)}, palette.color(QPalette::Base)});
            texts.append({name + QStringLiteral(" (selected)"),
                          {palette.color(QPalette::HighlightedText)},
                          palette.color(QPalette::Highlight)});
        } else if (qobject_cast<QTabBar*>(w)) {
            // Drawn by the form's style sheet: button text on the button face, the tab in
            // front on the window's face.
            texts.append(
                {name, {palette.color(QPalette::ButtonText)}, palette.color(QPalette::Button)});
            texts.append({name + QStringLiteral(" (in front)"),
                          {palette.color(QPalette::ButtonText)},
                          palette.color(QPalette::Window)});
        }
    }
    return texts;
}

// A light and a dark desktop: the palette of Qt's own light style, and a dark one of the
// kind dark desktop themes give (light text on dark grey, a dark blue highlight).
QPalette darkDesktop() {
    QPalette dark(QColor(0xEE, 0xEE, 0xEC), QColor(0x35, 0x35, 0x35), QColor(0x4A, 0x4A, 0x4A),
                  QColor(0x1B, 0x1B, 0x1B), QColor(0x2A, 0x2A, 0x2A), QColor(0xEE, 0xEE, 0xEC),
                  QColor(Qt::white), QColor(0x2D, 0x2D, 0x2D), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    return dark;
}

struct Desktop {
    const char* name;
    std::function<QPalette()> palette;
    const char* styleSheet = "";
};

void PrintTo(const Desktop& desktop, std::ostream* out) {
    *out << desktop.name;
}

class ContrastTest : public MainWindowFixture, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override {
        m_desktop = QApplication::palette();
        QApplication::setPalette(GetParam().palette());
        qApp->setStyleSheet(QString::fromLatin1(GetParam().styleSheet));
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(m_desktop);
    }

    static void expectReadable(QWidget* form) {
        const QList<Text> texts = textsOf(form);
        EXPECT_GT(texts.size(), 0) << form->objectName().toStdString();
        for (const Text& text : texts)
            EXPECT_GE(text.readability(), kReadable)
                << text.what.toStdString() << " on " << text.background.name().toStdString();
    }

private:
    QPalette m_desktop;
};

TEST_P(ContrastTest, EveryTextOfTheMainWindowReads) {
    show();
    for (int tab = ui::frmMain::SingleUrl; tab <= ui::frmMain::Update; ++tab)
        if (tab != ui::frmMain::HelpFile)
            window->selectTab(tab);
    expectReadable(window.get());
    // The Bookmarks tab during an import: its working label and the host being added.
    child<QWidget>("lblWorking2")->show();
    child<QWidget>("lblAdding")->show();
    expectReadable(window.get());
}

// The dialogs come after the main window, as in the program.
TEST_P(ContrastTest, EveryTextOfTheDialogsReads) {
    show();
    for (const DialogForm& form : allDialogForms()) {
        SCOPED_TRACE(form.name);
        const std::unique_ptr<QDialog> dialog = form.make(nullptr);
        expectReadable(dialog.get());
    }
    ui::frmNews news;
    expectReadable(&news);
    // The search engines' results, every one of them shown.
    ui::frmSEDone& results = ui::frmSEDone::Load();
    for (QLabel* label : results.findChildren<QLabel*>())
        label->show();
    expectReadable(&results);
    delete &results;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ContrastTest,
                         ::testing::Values(Desktop{"light", [] { return QPalette(); }},
                                           Desktop{"dark", darkDesktop},
                                           // Qt's -stylesheet option with a dark sheet.
                                           Desktop{"dark style sheet", darkDesktop,
                                                   "QWidget { background-color: #2b2b2b; "
                                                   "color: #dddddd; }"}));

} // namespace
} // namespace fp::test
