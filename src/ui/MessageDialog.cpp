#include "ui/MessageDialog.h"

#include "controls/Fonts.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextLayout>

namespace fp::ui {

namespace {

constexpr qreal formPointSize = 8.25;
constexpr int keyCodeEscape = 27;

// A captionless frame placed a little above the client area shows its top line just below
// the top edge.
constexpr int frameTopLine = 2;

// The key codes the forms' handlers look at; other keys have none (0).
int keyCodeOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return MessageDialog::keyCodeEnter;
    case Qt::Key_Escape:
        return keyCodeEscape;
    default:
        return 0;
    }
}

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
    setFixedSize(size());
    setFormFont(this, formPointSize);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(0, frameTopLine, width(), height() - frameTopLine);
    frame->lower();

    for (auto* button : findChildren<controls::XDWButton*>()) {
        setFormFont(button, formPointSize, true);
        applyButtonLook(button);
    }

    installEventFilter(this);
    for (auto* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void MessageDialog::closeDialog() {
    done(QDialog::Accepted);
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
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

void keepDesignedLines(QWidget* control, const QString& text,
                       const QList<qsizetype>& designedLineStarts) {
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
    if (visible && !isVisible()) {
        centreOnScreen();
        setAccessibleDescription(message());
    }
    QDialog::setVisible(visible);
}

void MessageDialog::centreOnScreen() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : this;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect placed = rect();
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The form previews a key once, as it goes to its first receiver: the focused control,
    // or the form itself when no control has the focus.
    const QObject* firstReceiver = focusWidget() ? static_cast<QObject*>(focusWidget()) : this;
    if (watched != firstReceiver)
        return false;
    return Form_KeyDown(keyCodeOf(*static_cast<QKeyEvent*>(event)));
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
