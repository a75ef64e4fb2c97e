#pragma once

#include "ui/MessageDialog.h"

#include <memory>

namespace Ui {
class frmSupported;
} // namespace Ui

namespace fp::ui {

// The list of domain endings that the bookmark import accepts. It is shown without modality
// and is one single window: showing it while it is open brings the same window forward.
class frmSupported final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmSupported(QWidget* parent = nullptr);
    ~frmSupported() override;

    // Shows the window without modality, or brings the open one forward. Closing destroys it.
    static frmSupported* showModeless(QWidget* parent = nullptr);
    // The window while it is open, else nullptr.
    static frmSupported* openWindow();

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void cmdOK_Click();

    std::unique_ptr<::Ui::frmSupported> m_ui;
};

} // namespace fp::ui
