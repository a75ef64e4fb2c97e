#include "platform/MessageBox.h"

#include <cstdio>

namespace fp::platform {

namespace {

// Without widgets a message goes to the standard error stream; the program installs the
// widget message box at start-up.
class ConsoleMessageBox final : public IMessageBox {
public:
    MessageResult show(const QString& title, const QString& text, MessageIcon,
                       MessageButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
    }
    void beep() override {}
};

} // namespace

template <> IMessageBox& backendInstance<IMessageBox>() {
    static ConsoleMessageBox box;
    return box;
}

} // namespace fp::platform
