#include "ui/frmSupported.h"

#include "controls/Label3D.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "ui_frmSupported.h"

#include <QPointer>

namespace fp::ui {

namespace {

QPointer<frmSupported>& theWindow() {
    static QPointer<frmSupported> window;
    return window;
}

void setTextColour(QWidget* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The endings stand in three rows of columns, the second starting at ".ru", the third at ".gr".
void setUpEndings(QLabel* endings) {
    const QString text = endings->text();
    keepDesignedLines(
        endings, text,
        {0, text.indexOf(QStringLiteral(".ru")), text.indexOf(QStringLiteral(".gr"))});
}

} // namespace

frmSupported::frmSupported(QWidget* parent)
    : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmSupported>()) {
    m_ui->setupUi(this);
    finishForm();

    // The title reads as embossed: white text over a dark copy up and to the right.
    for (QWidget* title : {m_ui->Label2, m_ui->Label3})
        setFormFont(title, 14.25, true, true);
    setTextColour(m_ui->Label3, Qt::white);
    setFormFont(m_ui->Label3D1, 8.25, true);
    setUpEndings(m_ui->Label1);

    const controls::OleColor darkGrey = controls::oleRgb(0x40, 0x40, 0x40);
    const controls::OleColor white = controls::oleRgb(0xFF, 0xFF, 0xFF);
    paintLine(m_ui->Line3, darkGrey);
    paintLine(m_ui->Line1, white);
    paintLine(m_ui->Line4, darkGrey);
    paintLine(m_ui->Line2, white);

    connect(m_ui->cmdOK, &controls::XDWButton::Click, this, &frmSupported::cmdOK_Click);
}

frmSupported::~frmSupported() = default;

frmSupported* frmSupported::showModeless(QWidget* parent) {
    QPointer<frmSupported>& window = theWindow();
    // A window that has closed is on its way to being destroyed: a new one takes its place.
    if (!window || !window->isVisible()) {
        window = new frmSupported(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setModal(false);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

frmSupported* frmSupported::openWindow() {
    const QPointer<frmSupported>& window = theWindow();
    return window && window->isVisible() ? window.data() : nullptr;
}

bool frmSupported::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { cmdOK_Click(); });
}

QString frmSupported::message() const {
    return m_ui->Label1->text();
}

void frmSupported::cmdOK_Click() {
    closeOnOK(QStringLiteral("frmSupported cmdOK_Click"));
}

} // namespace fp::ui
