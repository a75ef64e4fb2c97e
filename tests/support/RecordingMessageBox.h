/*
 * Message-box service for tests: each show call is appended to shown and answered at once, so the
 * code under test never blocks waiting for a user.
 */
#pragma once

#include "platform/MessageBox.h"

#include <QList>

namespace fp::test {

// Records every message box instead of showing it; answers with a preset result.
class RecordingMessageBox final : public platform::IMessageBox {
public:
    struct Shown {
        QString title;
        QString text;
        platform::MessageIcon icon;
        platform::MessageButtons buttons;
    };

    RecordingMessageBox() : m_scope(*this) {}

    platform::MessageResult show(const QString& title, const QString& text,
                                 platform::MessageIcon icon,
                                 platform::MessageButtons buttons) override {
        shown.append({title, text, icon, buttons});
        // A box whose only button is Ok always gets Ok; any other set of buttons gets answer,
        // which is Yes unless a test changes it.
        return buttons == platform::MessageButtons::Ok ? platform::MessageResult::Ok : answer;
    }
    // A beep is only counted.
    void beep() override { ++beeps; }

    QList<Shown> shown;
    int beeps = 0;
    platform::MessageResult answer = platform::MessageResult::Yes;

private:
    platform::ScopedService<platform::IMessageBox> m_scope;
};

} // namespace fp::test
