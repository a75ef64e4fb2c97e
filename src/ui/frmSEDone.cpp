#include "ui/frmSEDone.h"

#include "controls/GradientBand.h"
#include "controls/OleColor.h"
#include "controls/XDWButton.h"
#include "preset/SearchEngines.h"
#include "ui/Pictures.h"
#include "ui_frmSEDone.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace fp::ui {

namespace {

// The loaded dialog; it clears itself when the dialog goes, however it goes.
QPointer<frmSEDone>& loadedDialog() {
    static QPointer<frmSEDone> dialog;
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

// The engines' labels: the heading's two copies and the picture are not results.
bool isResultLabel(const QObject* label) {
    for (const preset::PresetEngine& engine : preset::presetEngines())
        if (label->objectName() == engine.resultLabel)
            return true;
    return false;
}

} // namespace

frmSEDone::frmSEDone(QWidget* parent)
    : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmSEDone>()) {
    m_ui->setupUi(this);
    finishForm();
    setModal(false);
    setColour(this, QPalette::Window, controls::SystemColor::ButtonShadow);
    setAutoFillBackground(true);

    // The heading reads as embossed: a white copy under the black one, down and to the right.
    for (QLabel* heading : {m_ui->lblBack, m_ui->lblFront})
        setFormFont(heading, 14.25, true, true);
    setColour(m_ui->lblFront, QPalette::WindowText, controls::oleRgb(0, 0, 0));
    setColour(m_ui->lblBack, QPalette::WindowText, controls::oleRgb(255, 255, 255));
    for (QLabel* result : findChildren<QLabel*>())
        if (isResultLabel(result))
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
    QPointer<frmSEDone>& dialog = loadedDialog();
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
    if (QLabel* result = findChild<QLabel*>(labelName); result && isResultLabel(result))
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
    return enterPresses(keyCode, [this] { cmdClose_Click(); });
}

QString frmSEDone::message() const {
    QStringList shown{m_ui->lblFront->text()};
    for (const QLabel* result : findChildren<QLabel*>())
        if (isResultLabel(result) && !result->isHidden())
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
