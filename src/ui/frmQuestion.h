#pragma once

#include "ui/MessageDialog.h"

#include <memory>

class QLabel;

namespace Ui {
class frmQuestion;
} // namespace Ui

namespace fp::ui {

// The question box: "Yes" or "No" to the question in `lblQuestion`. The answer is left in
// QuestionAnswer ("6" or "7"), which outlives the dialog. Enter answers Yes, whichever button
// has the focus.
class frmQuestion final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmQuestion(QWidget* parent = nullptr);
    ~frmQuestion() override;

    QLabel* lblQuestion() const;

    // Asks a question in a fresh dialog; returns QuestionAnswer read as a number once it has
    // closed (6 Yes, 7 No).
    static int ask(const QString& question, QWidget* parent = nullptr);

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void cmdYes_Click();
    void cmdNo_Click();

    std::unique_ptr<::Ui::frmQuestion> m_ui;
};

} // namespace fp::ui
