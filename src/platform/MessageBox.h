#pragma once

#include "errors/ErrorNumbers.h"
#include "platform/Service.h"

#include <QString>

namespace fp::platform {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, YesNo };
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

// The adapters' failure box: "<prefix><number>. <description>", titled with the operation.
void showFailureBox(const QString& operation, const QString& prefix, int number,
                    const QString& description);

// Runs the body of a platform adapter. A run-time failure does not leave it: it is shown in
// the failure box and false is returned, so the adapter returns its default result.
template <class Body>
bool runShowingFailure(const QString& operation, const QString& prefix, Body&& body) {
    try {
        body();
        return true;
    } catch (...) {
        const RuntimeError failure = err::currentFailure();
        showFailureBox(operation, prefix, failure.number(), failure.description());
    }
    return false;
}

} // namespace fp::platform
