/*
 * A modal message box with an exclamation picture. The constructor builds the designed form, makes
 * the label bold at 8.25 points and wires OK. showMessage makes an instance on the stack, centres
 * the label if asked, fills it, and blocks in exec until the box closes. Enter and OK both end in
 * closeOnOK, and message() hands the label's text to the shared dialog base.
 */
#include "ui/frmDone.h"

#include "controls/XDWButton.h"
#include "ui/Pictures.h"
#include "ui_frmDone.h"

namespace fp::ui {

frmDone::frmDone(QWidget* parent) : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmDone>()) {
    m_ui->setupUi(this);
    finishForm();
    setFormFont(m_ui->lblDone, 8.25, true);
    showPicture(m_ui->Image1, QStringLiteral("exclamation"));
    connect(m_ui->cmdOK, &controls::XDWButton::Click, this, &frmDone::cmdOK_Click);
}

frmDone::~frmDone() = default;

QLabel* frmDone::lblDone() const {
    return m_ui->lblDone;
}

void frmDone::centreMessage() {
    m_ui->lblDone->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void frmDone::showMessage(const QString& text, MessageAlignment alignment, QWidget* parent) {
    frmDone dialog(parent);
    if (alignment == MessageAlignment::Centred)
        dialog.centreMessage();
    dialog.lblDone()->setText(text);
    dialog.exec();
}

bool frmDone::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { cmdOK_Click(); });
}

QString frmDone::message() const {
    return m_ui->lblDone->text();
}

void frmDone::cmdOK_Click() {
    closeOnOK();
}

} // namespace fp::ui
