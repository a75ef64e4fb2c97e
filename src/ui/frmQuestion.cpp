/*
 * Asks a Yes/No question in a modal box. ask fills the label, blocks in exec, then reads the
 * answer that the clicked button stored through setQuestionAnswer, not a value kept by the dialog.
 */
#include "ui/frmQuestion.h"

#include "controls/XDWButton.h"
#include "ui/Pictures.h"
#include "ui/QuestionAnswer.h"
#include "ui_frmQuestion.h"

namespace fp::ui {

frmQuestion::frmQuestion(QWidget* parent)
    : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmQuestion>()) {
    m_ui->setupUi(this);
    finishForm();
    setFormFont(m_ui->lblQuestion, 8.25, true);
    showPicture(m_ui->Image1, QStringLiteral("question"));
    connect(m_ui->cmdYes, &controls::XDWButton::Click, this, &frmQuestion::cmdYes_Click);
    connect(m_ui->cmdNo, &controls::XDWButton::Click, this, &frmQuestion::cmdNo_Click);
}

frmQuestion::~frmQuestion() = default;

QLabel* frmQuestion::lblQuestion() const {
    return m_ui->lblQuestion;
}

int frmQuestion::ask(const QString& question, QWidget* parent) {
    frmQuestion dialog(parent);
    dialog.lblQuestion()->setText(question);
    dialog.exec();
    return questionAnswerNumber();
}

bool frmQuestion::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { cmdYes_Click(); });
}

QString frmQuestion::message() const {
    return m_ui->lblQuestion->text();
}

void frmQuestion::cmdYes_Click() {
    // Stored as the number's text, so questionAnswerNumber reads it back after the dialog is gone.
    setQuestionAnswer(QString::number(answerYes));
    closeDialog();
}

void frmQuestion::cmdNo_Click() {
    setQuestionAnswer(QString::number(answerNo));
    closeDialog();
}

} // namespace fp::ui
