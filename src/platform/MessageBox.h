/*
 * Declares the modal message box and beep service, which callers reach through messageBox() as the
 * instance Service<IMessageBox> holds.
 */
#pragma once

#include "platform/Service.h"

#include <QString>

namespace fp::platform {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, YesNo };
// Ok is 1, Yes 6 and No 7, the values of the Win32 IDOK, IDYES and IDNO.
enum class MessageResult { Ok = 1, Yes = 6, No = 7 };

// The system's modal message box and beep.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual MessageResult show(const QString& title, const QString& text, MessageIcon icon,
                               MessageButtons buttons) = 0;
    virtual void beep() = 0;
};

template <> IMessageBox& backendInstance<IMessageBox>();

inline IMessageBox& messageBox() {
    return Service<IMessageBox>::get();
}

} // namespace fp::platform
