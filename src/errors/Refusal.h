#pragma once

#include <QString>

#include <functional>

namespace fp {

// The user declined what an operation needed (administrator rights to write the hosts file).
// That is no failure: the procedure guard tells the user in a plain message instead of
// reporting an error, and the procedure leaves as after a failure.
using RefusalTeller = std::function<void(const QString& message)>;

// Installs how a refusal is told (the window's message dialog); empty goes back to the system
// message box.
void setRefusalTeller(RefusalTeller teller);
void tellRefusal(const QString& message);

} // namespace fp
