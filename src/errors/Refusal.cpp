/*
 * Keeps the installed refusal teller in a function-local static and tells each refusal through it.
 */
#include "errors/Refusal.h"

#include "AppIdentity.h"
#include "platform/MessageBox.h"

namespace fp {

namespace {

RefusalTeller& installedTeller() {
    static RefusalTeller teller;
    return teller;
}

} // namespace

void setRefusalTeller(RefusalTeller teller) {
    installedTeller() = std::move(teller);
}

void tellRefusal(const QString& message) {
    // An empty std::function tests false, so an unset or cleared teller falls back to the
    // exclamation message box.
    if (const RefusalTeller& teller = installedTeller())
        teller(message);
    else
        platform::messageBox().show(app::title(), message, platform::MessageIcon::Exclamation,
                                    platform::MessageButtons::Ok);
}

} // namespace fp
