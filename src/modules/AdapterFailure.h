#pragma once

#include "platform/ErrorNumbers.h"
#include "platform/MessageBox.h"

#include <QString>

// The platform adapters take no part in the procedure convention: they show their own
// failures in a plain box titled with the operation and return a default.
namespace fp::modules {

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

} // namespace fp::modules
