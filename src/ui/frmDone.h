#pragma once

#include "ui/MessageDialog.h"

#include <memory>

class QLabel;

namespace Ui {
class frmDone;
} // namespace Ui

namespace fp::ui {

// How lblDone sets out its message: as designed (left-aligned) or centred.
enum class MessageAlignment { AsDesigned, Centred };

// The general-purpose result and warning box: a message beside an exclamation picture.
// A caller creates it anew for every message, sets `lblDone` and shows it modally; Enter works
// as "OK".
class frmDone final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmDone(QWidget* parent = nullptr);
    ~frmDone() override;

    QLabel* lblDone() const;
    // Centres the message, as some callers ask before setting it.
    void centreMessage();

    // Shows a message in a fresh dialog and returns once it has closed.
    static void showMessage(const QString& text,
                            MessageAlignment alignment = MessageAlignment::AsDesigned,
                            QWidget* parent = nullptr);

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    void cmdOK_Click();

    std::unique_ptr<::Ui::frmDone> m_ui;
};

} // namespace fp::ui
