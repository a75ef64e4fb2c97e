#pragma once

#include <QString>

namespace fp::test {

// For the part of a test that works on the system's own files as root, in a child process
// made for it (runInChildProcess): a mount namespace of its own in which /etc is an overlay
// whose changes land in `layers`, so that the machine's /etc is never touched. Root only;
// false, with a reason, where it cannot be made (the test then skips).
bool privateEtcInOwnMountNamespace(const QString& layers, QString& reason);

} // namespace fp::test
