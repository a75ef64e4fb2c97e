#pragma once

#include "platform/MessageBox.h"

namespace fp::platform {

// The message box as a QMessageBox with the given icon, caption, text and buttons.
class WidgetMessageBox final : public IMessageBox {
public:
    MessageResult show(const QString& title, const QString& text, MessageIcon icon,
                       MessageButtons buttons) override;
    void beep() override;
};

} // namespace fp::platform
