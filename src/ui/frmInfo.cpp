/*
 * The information message box. Construction builds the form with a plain 8.25-point label and the
 * information picture, and wires OK. showMessage fills a fresh stack-held instance and blocks in
 * exec until it closes. Enter and OK both close it through closeOnOK.
 */
#include "ui/frmInfo.h"

#include "controls/XDWButton.h"
#include "ui/Pictures.h"
#include "ui_frmInfo.h"

namespace fp::ui {

frmInfo::frmInfo(QWidget* parent) : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmInfo>()) {
    m_ui->setupUi(this);
    finishForm();
    setFormFont(m_ui->lblInfo, 8.25, false);
    showPicture(m_ui->Image1, QStringLiteral("information"));
    connect(m_ui->cmdOK, &controls::XDWButton::Click, this, &frmInfo::cmdOK_Click);
}

frmInfo::~frmInfo() = default;

QLabel* frmInfo::lblInfo() const {
    return m_ui->lblInfo;
}

void frmInfo::showMessage(const QString& text, QWidget* parent) {
    frmInfo dialog(parent);
    dialog.lblInfo()->setText(text);
    dialog.exec();
}

bool frmInfo::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { cmdOK_Click(); });
}

QString frmInfo::message() const {
    return m_ui->lblInfo->text();
}

void frmInfo::cmdOK_Click() {
    closeOnOK();
}

} // namespace fp::ui
