#include "platform/WriteLock.h"

#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"
#include "platform/linux/PosixFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fp::platform {

using namespace files::posix;

namespace {

// Made by root alone (the package's tmpfiles.d entry makes it at boot, a root writer when it
// is missing): whoever could write it could hold the lock forever or put a link in its place.
constexpr char kSystemLockFolder[] = "/run/lock/fleetpath";
constexpr char kSystemLockName[] = "hosts.lock";
constexpr char kSandboxLockName[] = "Hosts.fleetpath-lock";

std::atomic<std::chrono::milliseconds::rep> g_waitMs{5000};

// The lock this thread holds, and how many spans nest in it.
thread_local int t_lockFd = -1;
thread_local int t_depth = 0;

[[noreturn]] void failUnsafeFolder(const QString& folder) {
    throw RuntimeError(err::PathFileAccessError,
                       QStringLiteral("%1: %2 must be a folder that only root can write; the "
                                      "hosts file is not changed while it is not (remove it)")
                           .arg(err::description(err::PathFileAccessError), folder));
}

// The system's lock folder, opened without following a link; -1 when it is missing and the
// running user may not make it, or the system has no /run/lock.
int openSystemLockFolder() {
    const bool root = ::geteuid() == 0;
    if (root && ::mkdir(kSystemLockFolder, 0755) != 0 && errno != EEXIST) {
        if (errno == ENOENT)
            return -1;
        fail(QString::fromLatin1(kSystemLockFolder));
    }
    const int fd = ::open(kSystemLockFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (!root && errno == ENOENT)
            return -1;
        if (errno == ELOOP || errno == ENOTDIR)
            failUnsafeFolder(QString::fromLatin1(kSystemLockFolder));
        fail(QString::fromLatin1(kSystemLockFolder));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        failUnsafeFolder(QString::fromLatin1(kSystemLockFolder));
    }
    return fd;
}

// Opens (making it when it may) the lock file `name` in the open folder; -1 when it cannot be
// made there. The lock needs no right to write: a shared reader's descriptor locks as well.
int openLockIn(int folder, const char* name, mode_t mode, const QString& shownAs) {
    int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0 && refusesNewFiles(errno))
        fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (refusesNewFiles(errno) || errno == ENOENT)
            return -1;
        fail(shownAs);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failNotRegular(shownAs);
    }
    return fd;
}

int openSystemLock() {
    const int folder = openSystemLockFolder();
    if (folder < 0)
        return -1;
    const int fd = openLockIn(folder, kSystemLockName, 0644, HostsWriteLock::lockFile());
    ::close(folder);
    return fd;
}

int openSandboxLock() {
    const QString folder = windowsDirectory();
    const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1; // no windows folder yet: nothing to write either
    const int fd = openLockIn(dir, kSandboxLockName, 0600, HostsWriteLock::lockFile());
    ::close(dir);
    return fd;
}

// The hosts file itself, where no lock file can be made (a folder that takes no new files,
// where every write is made in place on this very file; a system without /run/lock).
int openHostsFileAsLock() {
    return ::open(native(hostsFile()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// True when the open file is still the one the hosts file's name leads to: a writer that
// replaced the file while this one waited left the lock on a file that no longer has the name.
bool isTheHostsFile(int fd) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(native(hostsFile()).constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

[[noreturn]] void failBusy() {
    throw RuntimeError(
        err::PathFileAccessError,
        QStringLiteral("%1: another program is changing the hosts file (it holds "
                       "%2); nothing was changed. Try again in a moment.")
            .arg(err::description(err::PathFileAccessError), HostsWriteLock::lockFile()));
}

// Takes the lock on the open file, waiting up to the bounded time; short naps, growing, so a
// span that ends soon is followed at once and a long one costs few wake-ups.
void lockWithin(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            fail(HostsWriteLock::lockFile());
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            failBusy();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
        nap = std::min(nap * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

HostsWriteLock::HostsWriteLock() {
    if (t_depth > 0) {
        ++t_depth;
        return;
    }
    int fd = sandboxRoot().isEmpty() ? openSystemLock() : openSandboxLock();
    const bool onTheFile = fd < 0;
    for (;;) {
        if (onTheFile)
            fd = openHostsFileAsLock();
        if (fd < 0)
            break; // no file yet: its making is the write
        try {
            lockWithin(fd, wait());
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (!onTheFile || isTheHostsFile(fd))
            break;
        ::close(fd);
    }
    t_lockFd = fd;
    t_depth = 1;
}

HostsWriteLock::~HostsWriteLock() {
    if (--t_depth > 0)
        return;
    if (t_lockFd >= 0)
        ::close(t_lockFd); // the lock goes with the descriptor
    t_lockFd = -1;
}

std::chrono::milliseconds HostsWriteLock::wait() {
    return std::chrono::milliseconds(g_waitMs.load());
}

void HostsWriteLock::setWait(std::chrono::milliseconds wait) {
    g_waitMs.store(wait.count());
}

QString HostsWriteLock::lockFile() {
    if (sandboxRoot().isEmpty())
        return QStringLiteral("%1/%2").arg(QLatin1String(kSystemLockFolder),
                                           QLatin1String(kSystemLockName));
    return joinPath(windowsDirectory(), QLatin1String(kSandboxLockName));
}

} // namespace fp::platform
