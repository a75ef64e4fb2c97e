#pragma once

#include "ui/MessageDialog.h"

#include <memory>

class QLabel;

namespace Ui {
class frmInfo;
} // namespace Ui

namespace fp::ui {

// The information box: a message beside an information picture.
// A caller creates it anew for every message, sets `lblInfo` and shows it modally; Enter works
// as "OK".
class frmInfo final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* parent = nullptr);
    ~frmInfo() override;

    QLabel* lblInfo() const;

    // Shows a message in a fresh dialog and returns once it has closed.
    static void showMessage(const QString& text, QWidget* parent = nullptr);

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void cmdOK_Click();

    std::unique_ptr<::Ui::frmInfo> m_ui;
};

} // namespace fp::ui
