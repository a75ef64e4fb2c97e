/*
 * Builds the common frame of the message dialogs. finishForm, called once a form's controls exist,
 * freezes the size, sets the fonts, adds an etched frame behind the controls, styles every
 * XDWButton, and routes keys to Form_KeyDown through a KeyPreview. changeFormHeight keeps that
 * frame matched to a new height. Showing centres the dialog and sets its accessible description
 * from message(). Escape and window-system closes are swallowed, so only closeDialog, reached from
 * the form's handlers, ends it. Free helpers paint rule strips and fit wrapped text to designed
 * line breaks.
 */
#include "ui/MessageDialog.h"

#include "controls/Fonts.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "errors/Procedure.h"
#include "ui/KeyPreview.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextLayout>

namespace fp::ui {

namespace {

constexpr qreal formPointSize = 8.25;

// A captionless frame placed a little above the client area shows its top line just below
// the top edge.
constexpr int frameTopLine = 2;

// The look every button of the program shares: white hover caption on the highlight colour,
// etched edge.
void applyButtonLook(controls::XDWButton* button) {
    button->setProperty("HoverColor", controls::oleRgb(255, 255, 255));
    button->setProperty("BackColor", controls::OleColor(controls::SystemColor::Highlight));
    button->setProperty("ButtonBorderStyle", 1);
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint) {}

void MessageDialog::finishForm() {
    // Pins the size the form was designed at; changeFormHeight later replaces it with another
    // fixed size.
    setFixedSize(size());
    setFormFont(this, formPointSize);

    m_frame = new QFrame(this);
    QFrame* frame = m_frame;
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The frame starts frameTopLine pixels down and is that much shorter, so its bottom edge still
    // meets the dialog's bottom.
    frame->setGeometry(0, frameTopLine, width(), height() - frameTopLine);
    // Lowered beneath every control created so far, so it never covers them.
    frame->lower();

    for (auto* button : findChildren<controls::XDWButton*>()) {
        setFormFont(button, formPointSize, true);
        applyButtonLook(button);
    }

    // The preview is a child of the dialog and is destroyed with it, so no pointer to it is kept.
    new KeyPreview(this, [this](int keyCode) { return Form_KeyDown(keyCode); });
}

void MessageDialog::changeFormHeight(int height, const QList<QWidget*>& controlsBelow) {
    // For example, shrinking a form from 200 to 150 pixels gives a shift of -50, and each listed
    // control moves up by 50.
    const int shift = height - this->height();
    for (QWidget* control : controlsBelow)
        control->move(control->x(), control->y() + shift);
    setFixedSize(width(), height);
    // Before finishForm there is no frame, and only the size changes.
    if (m_frame)
        m_frame->resize(width(), height - frameTopLine);
}

void paintLine(QWidget* line, controls::OleColor colour) {
    QPalette palette = line->palette();
    // translateOleColor resolves the colour against the strip's own palette, so a system colour
    // takes that palette's value.
    palette.setColor(QPalette::Window, controls::translateOleColor(colour, palette));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
}

void MessageDialog::closeDialog() {
    done(QDialog::Accepted);
}

bool MessageDialog::enterPresses(int keyCode, const std::function<void()>& press) {
    if (keyCode != keyCodeEnter)
        return false;
    press();
    return true;
}

void MessageDialog::closeOnOK(const QString& procedure) {
    if (procedure.isEmpty()) {
        closeDialog();
        return;
    }
    Procedure proc(procedure);
    // With a name given, the close runs inside a Procedure of that name, after marking position
    // 110. With an empty name, it closes directly.
    proc.run([&] {
        proc.at(110);
        closeDialog();
    });
}

void MessageDialog::setFormFont(QWidget* widget, qreal pointSize, bool bold, bool italic) {
    widget->setFont(controls::verdanaFont(pointSize, bold ? QFont::Bold : QFont::Normal, italic));
}

QList<qsizetype> lineStarts(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<qsizetype> starts;
    layout.beginLayout();
    // Each createLine takes the next stretch of text. setLineWidth lays it out at the given width,
    // so textStart is known, and the loop ends once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

void keepDesignedLines(QWidget* control, const QString& text,
                       const QList<qsizetype>& designedLineStarts) {
    // Tries spacings 0, -0.1, +0.1, -0.2, +0.2 … down to -1.0 and up to +1.0. At each size it
    // tightens before it spreads, and the first spacing whose breaks equal the design wins. If
    // none matches, the font stays as it was.
    constexpr int steps = 10; // tenths of a pixel, either way
    QFont font = control->font();
    for (int step = 0; step <= steps; ++step) {
        for (const int sign : {-1, 1}) {
            font.setLetterSpacing(QFont::AbsoluteSpacing, sign * step / 10.0);
            if (lineStarts(text, font, control->width()) == designedLineStarts) {
                control->setFont(font);
                return;
            }
        }
    }
}

void MessageDialog::setVisible(bool visible) {
    // Only on the change from hidden to shown, so showing an already visible dialog does not move
    // it or reset its description.
    if (visible && !isVisible()) {
        centreOnScreen();
        setAccessibleDescription(message());
    }
    QDialog::setVisible(visible);
}

void MessageDialog::centreOnScreen() {
    // Uses the screen of the owner's top-level window, else the dialog's own screen, else the
    // primary screen. With no screen at all, the dialog stays where it is.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : this;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect placed = rect();
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    // Escape does not close these dialogs.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageDialog::closeEvent(QCloseEvent* event) {
    // The dialogs have no close box: a close asked for by the window system (Alt+F4) would end
    // a question without an answer, so only the form's own handlers close it.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace fp::ui
