/*
 * Shows an adapter failure as prefix, number, ". " and description, in a box titled with the
 * operation, without an icon and with one OK button.
 */
#include "modules/AdapterFailure.h"

namespace fp::modules {

using platform::messageBox;
using platform::MessageButtons;
using platform::MessageIcon;

void showFailureBox(const QString& operation, const QString& prefix, int number,
                    const QString& description) {
    messageBox().show(operation,
                      prefix + QString::number(number) + QStringLiteral(". ") + description,
                      MessageIcon::None, MessageButtons::Ok);
}

} // namespace fp::modules
