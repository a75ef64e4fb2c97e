#pragma once

#include "errors/CErrHandler.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

namespace fp::test {

// What most tests need: a fresh FLEETPATH_ROOT, the ErrorHandler, message boxes recorded
// instead of shown, and a virtual clock.
class ProgramFixture : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    ErrorHandlerLifetime errorHandler;
    RecordingMessageBox messages;
    VirtualClock clock;

    // The text of the error handler's box for the latest reported failure, or "".
    QString lastErrorText() const {
        for (auto it = messages.shown.crbegin(); it != messages.shown.crend(); ++it)
            if (it->icon == platform::MessageIcon::Critical)
                return it->text;
        return {};
    }
    int errorReports() const {
        int reports = 0;
        for (const auto& shown : messages.shown)
            reports += shown.icon == platform::MessageIcon::Critical;
        return reports;
    }
};

} // namespace fp::test
