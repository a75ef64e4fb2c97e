#pragma once

#include <QString>

namespace fp::platform {

// Writes one notice to the system's log (the journal), tagged with the program's name and
// the user on whose behalf a privileged change was made. Control characters in it are
// escaped (see LogText.h), so that it stays one line; bounding its fields is the caller's.
void logSystemNotice(const QString& text);

// The user id that started a privileged helper through pkexec, or -1 when none did.
int elevatingUserId();

} // namespace fp::platform
