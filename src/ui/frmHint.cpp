/*
 * The first-run hint dialog. The constructor lays out the form, sets a 12-point bold title and an
 * 8.25-point body, places the book and clipart pictures, wires OK and then runs Form_Load.
 * showHint shows a fresh stack-held instance modally and returns when it closes. Enter and OK both
 * close it through closeOnOK, which is given this dialog's own procedure name.
 */
#include "ui/frmHint.h"

#include "controls/Label3D.h"
#include "controls/XDWButton.h"
#include "errors/Procedure.h"
#include "ui/Pictures.h"
#include "ui_frmHint.h"

namespace fp::ui {

frmHint::frmHint(QWidget* parent) : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmHint>()) {
    m_ui->setupUi(this);
    finishForm();
    setFormFont(m_ui->Label3D1, 12, true);
    keepDesignedLines(m_ui->Label3D1, m_ui->Label3D1->caption(), {0});
    setFormFont(m_ui->Label3D2, 8.25);
    showPicture(m_ui->imgHint, QStringLiteral("book"));
    showPicture(m_ui->Image1, QStringLiteral("clipart"));
    connect(m_ui->cmdOK, &controls::XDWButton::Click, this, &frmHint::cmdOK_Click);
    Form_Load();
}

frmHint::~frmHint() = default;

void frmHint::showHint(QWidget* parent) {
    frmHint dialog(parent);
    dialog.exec();
}

void frmHint::Form_Load() {
    // Loading has nothing to do beyond entering and leaving the procedure.
    Procedure proc(QStringLiteral("frmHint Form_Load"));
    proc.run([] {});
}

bool frmHint::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { cmdOK_Click(); });
}

QString frmHint::message() const {
    return m_ui->Label3D2->caption();
}

void frmHint::cmdOK_Click() {
    closeOnOK(QStringLiteral("frmHint cmdOK_Click"));
}

} // namespace fp::ui
