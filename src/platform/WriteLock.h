#pragma once

#include <QString>

#include <chrono>

namespace fp::platform {

// The advisory lock that every writer of the hosts file holds for its whole read-decide-write
// span, so that two writers (the window, fleetpathctl, the helper acting for several users)
// never decide on the same content and lose each other's lines. It lives in a lock file: for
// the system's hosts file one that only root can create (/run/lock/fleetpath/hosts.lock),
// inside a sandbox beside the hosts file. Where no lock file can be made (a folder that takes
// no new files, where every write is made in place), the hosts file itself is locked.
//
// The lock is held per thread: a writer that takes it again inside its own span (a clear that
// saves) does not wait on itself.
class HostsWriteLock {
public:
    // Waits a bounded time for the lock; throws fp::RuntimeError (75) saying that another
    // program is changing the hosts file when it is still taken then, and when the lock file
    // cannot be had safely.
    HostsWriteLock();
    ~HostsWriteLock();
    HostsWriteLock(const HostsWriteLock&) = delete;
    HostsWriteLock& operator=(const HostsWriteLock&) = delete;

    // How long a writer waits for another writer's span to end.
    static std::chrono::milliseconds wait();
    static void setWait(std::chrono::milliseconds wait);

    // The lock file of the hosts file in use.
    static QString lockFile();
};

} // namespace fp::platform
