#pragma once

#include "run/RunView.h"
#include "sites/PinRefresh.h"
#include "ui/MessageDialog.h"

#include <memory>

namespace Ui {
class frmRefresh;
} // namespace Ui

namespace fp::ui {

// The result of a refresh of pins, before anything is written: each change (host, pinned
// address, new address, why) and the pins left as they are, with "Yes" to write the changes
// and "No" to leave the file alone. Enter answers Yes, as in the question box.
class frmRefresh final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmRefresh(QWidget* parent = nullptr);
    ~frmRefresh() override;

    static QString question(qsizetype changes);

    // Shows the plan in a fresh dialog and returns the answer once it has closed.
    static run::Answer ask(const sites::RefreshPlan& plan, QWidget* parent = nullptr);

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void showPlan(const sites::RefreshPlan& plan);
    void answer(run::Answer answer);

    std::unique_ptr<::Ui::frmRefresh> m_ui;
    run::Answer m_answer = run::Answer::None;
};

} // namespace fp::ui
