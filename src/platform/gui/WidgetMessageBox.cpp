/*
 * Shows the message box as a modal QMessageBox over the active window, mapping the program's icon
 * and button choice to Qt's and the button pressed back to a MessageResult.
 */
#include "platform/gui/WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace fp::platform {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    // None, and any value outside the listed ones, gives no icon.
    return QMessageBox::NoIcon;
}

} // namespace

MessageResult WidgetMessageBox::show(const QString& title, const QString& text, MessageIcon icon,
                                     MessageButtons buttons) {
    // MessageButtons::Ok gives a lone Ok button; any other choice gives Yes and No.
    QMessageBox box(qtIcon(icon), title, text,
                    buttons == MessageButtons::Ok ? QMessageBox::Ok
                                                  : QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    // Any other result, the Ok button included, reports Ok.
    default:
        return MessageResult::Ok;
    }
}

void WidgetMessageBox::beep() {
    QApplication::beep();
}

} // namespace fp::platform
