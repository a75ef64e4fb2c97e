#include "ui/frmSEDone.h"

#include "controls/GradientBand.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "ui/Pictures.h"
#include "ui_frmSEDone.h"

#include <QApplication>
#include <QLabel>

namespace fp::ui {

namespace {

frmSEDone*& loadedDialog() {
    static frmSEDone* dialog = nullptr;
    return dialog;
}

// The dialog belongs to the main window when there is one, so that it stays with it and
// gets no taskbar entry of its own.
QWidget* mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmMain"))
            return window;
    return nullptr;
}

void setColour(QWidget* widget, QPalette::ColorRole role, controls::OleColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, controls::translateOleColor(colour, palette));
    widget->setPalette(palette);
}

// One line of a rule: a one-pixel strip in a plain colour.
void paintLine(QWidget* line, controls::OleColor colour) {
    setColour(line, QPalette::Window, colour);
    line->setAutoFillBackground(true);
}

} // namespace

frmSEDone::frmSEDone(QWidget* parent)
    : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmSEDone>()) {
    m_ui->setupUi(this);
    finishForm();
    setModal(false);
    setColour(this, QPalette::Window, controls::SystemColor::ButtonShadow);
    setAutoFillBackground(true);

    setFormFont(m_ui->lblGrad, 14.25, true, true);
    for (QLabel* result : findChildren<QLabel*>())
        if (result != m_ui->Image1)
            setFormFont(result, 8.25, true);
    paintLine(m_ui->Line1, controls::oleRgb(0, 0, 0));
    paintLine(m_ui->Line2, controls::oleRgb(255, 255, 255));
    showPicture(m_ui->Image1, QStringLiteral("search-engines"));

    connect(m_ui->cmdClose, &controls::XDWButton::Click, this, &frmSEDone::cmdClose_Click);
}

frmSEDone::~frmSEDone() {
    if (loadedDialog() == this)
        loadedDialog() = nullptr;
}

frmSEDone& frmSEDone::Load() {
    frmSEDone*& dialog = loadedDialog();
    if (!dialog)
        dialog = new frmSEDone(mainWindow());
    return *dialog;
}

bool frmSEDone::isLoaded() {
    return loadedDialog() != nullptr;
}

void frmSEDone::showResult(const QString& labelName) {
    if (labelName.isEmpty())
        return;
    if (QLabel* result = findChild<QLabel*>(labelName); result && result != m_ui->Image1)
        result->show();
}

void frmSEDone::showModeless() {
    show();
    raise();
    activateWindow();
}

void frmSEDone::cmdClose_Click() {
    Unload();
}

bool frmSEDone::Form_KeyDown(int keyCode) {
    if (keyCode != keyCodeEnter)
        return false;
    cmdClose_Click();
    return true;
}

QString frmSEDone::message() const {
    QStringList shown{m_ui->lblGrad->caption()};
    for (const QLabel* result : findChildren<QLabel*>())
        if (result != m_ui->Image1 && !result->isHidden())
            shown.append(result->text());
    return shown.join(QLatin1Char(' '));
}

// Unloading forgets the label states: the dialog goes, and the next Load makes a new one.
void frmSEDone::Unload() {
    if (loadedDialog() == this)
        loadedDialog() = nullptr;
    closeDialog();
    deleteLater();
}

} // namespace fp::ui
