/*
 * Shows the vendor's news as formatted RTF in a fixed-size modal dialog. The constructor lays out
 * and styles the designed form, wires "OK" and Enter to close, centres the dialog on the primary
 * screen and then runs Form_Load. showNews is the usual entry: it builds a dialog, sets the
 * caption, fills it through setNews and blocks in exec until it closes.
 */
#include "ui/frmNews.h"

#include "controls/Fonts.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "errors/Procedure.h"
#include "ui/KeyPreview.h"
#include "ui_frmNews.h"
#include "update/rtf/RtfReader.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace fp::ui {

namespace {

// The key code that Form_KeyDown treats as Enter.
constexpr int kKeyEnter = 13;

// Without auto-fill, a plain widget does not paint its palette's Window colour, so the colour
// would not show.
void setBackground(QWidget* widget, controls::OleColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, controls::translateOleColor(colour, palette));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

frmNews::frmNews(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<::Ui::frmNews>()) {
    m_ui->setupUi(this);
    // Fixed at the designed size so the user cannot resize the dialog.
    setFixedSize(size());
    setFont(controls::verdanaFont(8.25));
    setBackground(this, controls::SystemColor::ButtonShadow);

    // The design content: one line in Verdana at 8.5 points, replaced by the caller.
    m_ui->RichTextBox1->setFont(controls::verdanaFont(8.5));
    m_ui->RichTextBox1->setPlainText(QStringLiteral("RichTextBox1"));

    controls::XDWButton* ok = m_ui->cmdOK;
    ok->setFont(controls::verdanaFont(8.25, QFont::Bold));
    ok->setHoverColor(controls::oleRgb(255, 255, 255));
    ok->setBackColor(controls::SystemColor::Highlight);
    ok->setButtonBorderStyle(1);
    connect(ok, &controls::XDWButton::Click, this, &frmNews::cmdOK_Click);

    // Keys reach Form_KeyDown through the preview, so Enter closes the dialog whichever control
    // has the focus.
    new KeyPreview(this, [this](int keyCode) { return Form_KeyDown(keyCode); });

    // With no primary screen the dialog keeps the place it was given; otherwise it is centred in
    // the screen's area left free of the taskbar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = rect();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    Form_Load();
}

frmNews::~frmNews() = default;

QTextEdit* frmNews::RichTextBox1() const {
    return m_ui->RichTextBox1;
}

void frmNews::setNews(const QByteArray& news) {
    update::rtf::fillDocument(*m_ui->RichTextBox1->document(), news);
    // Moves the cursor back to the start, so the dialog opens showing the top of the news.
    m_ui->RichTextBox1->moveCursor(QTextCursor::Start);
}

void frmNews::showNews(const QString& caption, const QByteArray& news, QWidget* parent) {
    frmNews dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setNews(news);
    // exec blocks until the dialog closes; the dialog lives on this stack frame and goes on
    // return.
    dialog.exec();
}

void frmNews::Form_Load() {
    Procedure proc(QStringLiteral("frmNews Form_Load"));
}

void frmNews::cmdOK_Click() {
    { Procedure proc(QStringLiteral("frmNews cmdOK_Click")); }
    accept();
}

bool frmNews::Form_KeyDown(int keyCode) {
    if (keyCode != kKeyEnter)
        return false;
    cmdOK_Click();
    return true;
}

void frmNews::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button: Escape is left to the focused control and ends nothing.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps it from QDialog's default handling, which would reject and
        // close the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace fp::ui
