#pragma once

#include <QString>

#include <functional>

namespace fp::test {

// The user that permission tests run as when the suite runs as root ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs part of a test as an ordinary user, so that file permissions bind it: in a child
// process that, when the suite runs as root, hands `folder` and everything in it to the user
// 65534 and takes on that user's identity (no groups); an ordinary user runs it as it is.
// `prepare` runs first in the child with the suite's own rights (to set up a mount namespace,
// say) and returns false, with a reason, when the machine lacks what it needs: the test is
// then skipped. The body's failed assertions are printed by the child and fail the test.
void runAsOrdinaryUser(const QString& folder, const std::function<void()>& body,
                       const std::function<bool(QString& reason)>& prepare = {});

// Runs part of a test in a child process with the suite's own rights: `prepare` first (it
// returns false, with a reason, to skip the test), then the body, whose failed assertions are
// printed by the child and fail the test. For changes to the process that must not outlive
// the part, such as a mount namespace of its own.
void runInChildProcess(const std::function<void()>& body,
                       const std::function<bool(QString& reason)>& prepare = {});

// What failed and the system's reason for the last failure (errno), for a skipped test.
QString systemError(const char* what);

// In a new mount namespace of this process (inside a new user namespace when not root), binds
// `source` over `target`, so that `target` is a mount point that cannot be renamed over, like
// /etc/hosts in a container. False, with a reason, where namespaces cannot be made.
bool bindOverInOwnMountNamespace(const QString& source, const QString& target, QString& reason);

} // namespace fp::test
