#pragma once

#include "ui/MessageDialog.h"

#include <memory>

namespace Ui {
class frmHint;
} // namespace Ui

namespace fp::ui {

// The quick-start hint that the main window shows once, on the first run.
class frmHint final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmHint(QWidget* parent = nullptr);
    ~frmHint() override;

    // Shows the hint in a fresh dialog and returns once it has closed.
    static void showHint(QWidget* parent = nullptr);

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void Form_Load();
    void cmdOK_Click();

    std::unique_ptr<::Ui::frmHint> m_ui;
};

} // namespace fp::ui
