/*
 * Reports a numbered failure in the system's modal message box.
 */
#include "platform/MessageBox.h"

namespace fp::platform {

void showFailureBox(const QString& operation, const QString& prefix, int number,
                    const QString& description) {
    // With prefix "Error ", number 5 and description "Denied", the text reads "Error 5. Denied";
    // no icon, OK only.
    messageBox().show(operation,
                      prefix + QString::number(number) + QStringLiteral(". ") + description,
                      MessageIcon::None, MessageButtons::Ok);
}

} // namespace fp::platform
