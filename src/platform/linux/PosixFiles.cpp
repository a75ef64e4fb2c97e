/*
 * Wraps POSIX calls for the file layer. It converts paths to UTF-8, turns errno values into thrown
 * errors, repeats reads and writes that a signal interrupts, and opens regular files and folders.
 * A Target is either a bare path, used with the plain calls, or a name in an open folder
 * descriptor, used with the *at calls and with links at the name left unfollowed. openRegular
 * checks the target's status, opens it without blocking, then checks the open descriptor again.
 * openFolder tries openat2 without links, falls back to opening one name at a time, and retries
 * for names alone when listing is refused; heldInItsFolder and syncFolderOf build on it.
 */
#include "platform/linux/PosixFiles.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <QList>

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace fp::platform::files::posix {

QByteArray native(const QString& path) {
    return path.toUtf8();
}

void fail(const QString& path, int code) {
    throw err::fromErrno(code, path);
}

void failNotRegular(const QString& path) {
    throw RuntimeError(err::PathFileAccessError,
                       QStringLiteral("%1: %2 is not a regular file")
                           .arg(err::description(err::PathFileAccessError), path));
}

QString folderOf(const QString& path) {
    // For example, "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) {
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool refusesNewFiles(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

int writeAll(int fd, const char* data, qsizetype size) {
    // A short write moves on by what was written: if 10 bytes are asked for and 4 are written, the
    // next call writes the last 6 from data + 4. EINTR retries the same write.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

qsizetype readFull(int fd, char* buffer, qsizetype capacity) {
    qsizetype done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(fd, buffer + done, static_cast<size_t>(capacity - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A read of 0 means the end of the file, so the count returned may be below capacity.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

struct stat statRegular(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(path);
    // A folder gets the errno-based EISDIR error; every other non-regular kind goes to
    // failNotRegular.
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        failNotRegular(path);
    return info;
}

QByteArray nativeName(const Target& target) {
    return native(target.name());
}

bool statTarget(const Target& target, struct stat& info) {
    if (target.isHeld())
        return ::fstatat(target.folder(), nativeName(target).constData(), &info,
                         AT_SYMLINK_NOFOLLOW) == 0;
    return ::stat(native(target.path()).constData(), &info) == 0;
}

bool changeMode(const Target& target, mode_t mode) {
    if (target.isHeld())
        return ::fchmodat(target.folder(), nativeName(target).constData(), mode,
                          AT_SYMLINK_NOFOLLOW) == 0;
    return ::chmod(native(target.path()).constData(), mode) == 0;
}

int openTarget(const Target& target, int flags, mode_t mode) {
    if (target.isHeld())
        return ::openat(target.folder(), nativeName(target).constData(), flags | O_NOFOLLOW, mode);
    return ::open(native(target.path()).constData(), flags, mode);
}

FileHandle openRegular(const Target& target, int flags, mode_t mode) {
    const QString& path = target.path();
    struct stat info {};
    if (statTarget(target, info)) {
        if (S_ISDIR(info.st_mode))
            fail(path, EISDIR);
        if (!S_ISREG(info.st_mode))
            failNotRegular(path);
    }
    // O_NONBLOCK lets a FIFO open without waiting for its other end, and O_NOCTTY stops a terminal
    // from becoming the controlling one.
    const int fd = openTarget(target, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A pipe or socket put there since the look (opened for writing without a reader), or
        // a link put at a held name.
        if (errno == ENXIO || (errno == ELOOP && target.isHeld()))
            failNotRegular(path);
        fail(path);
    }
    FileHandle file(fd);
    statRegular(fd, path);
    // Regular files never block; reads and writes go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

mode_t modeWith(mode_t mode, int attributes) {
    // For example, 0644 marked ReadOnly becomes 0444, and 0444 without ReadOnly becomes 0644; only
    // the owner's write bit is ever added.
    if (attributes & ReadOnly)
        return mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}

QString followLinks(QString path) {
    // After 40 links the chain counts as a loop and fails with ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        // A path that does not exist, or is no link, ends the walk, so the last target need not
        // exist.
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(static_cast<qsizetype>(PATH_MAX), '\0');
        // readlink does not end the name with a NUL; the returned length bounds it. A relative
        // target resolves against the link's folder: "/a/l" pointing to "b/c" gives "/a/b/c".
        const ssize_t length = ::readlink(native(path).constData(), target.data(), PATH_MAX);
        if (length < 0)
            fail(path);
        const QString next = QString::fromUtf8(target.constData(), length);
        path = next.startsWith(QLatin1Char('/')) ? next : folderOf(path) + QLatin1Char('/') + next;
    }
    fail(path, ELOOP);
}

namespace {

// kFolderFlags gives a readable descriptor that can be listed and flushed; kNamesOnly gives an
// O_PATH descriptor that serves only as the base for *at look-ups.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kNamesOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;

// One look-up that follows no symbolic link (openat2, Linux 5.6 on); -1 with ENOSYS where the
// kernel, or a filter in front of it, does not know the call.
int openAt2WithoutLinks(const char* path, int flags) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
    // Once openat2 answers ENOSYS or EPERM, every later call skips it and goes straight to the
    // fallback.
    static std::atomic<bool> unknown{false};
    if (!unknown.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<__u64>(flags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        unknown.store(true, std::memory_order_relaxed);
    }
#else
    (void)path;
    (void)flags;
#endif
    errno = ENOSYS;
    return -1;
}

// The same, one name at a time, none of them followed.
int openByNamesWithoutLinks(const QByteArray& path, int flags) {
    // The walk starts at the root or the current folder, depending on whether the path begins with
    // a slash; empty names and "." are skipped.
    FileHandle current(::open(path.startsWith('/') ? "/" : ".", kNamesOnly));
    if (!current.isOpen())
        return -1;
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        const int next = ::openat(current.get(), name.constData(), kNamesOnly | O_NOFOLLOW);
        if (next < 0) {
            const int code = errno;
            struct stat info {};
            // When a name fails to open, this checks whether it is a symbolic link; if so, ELOOP
            // is reported in place of the open's own errno.
            const bool link =
                ::fstatat(current.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode);
            errno = link ? ELOOP : code;
            return -1;
        }
        current = FileHandle(next);
    }
    // The last folder is reopened through "." with the caller's flags.
    return ::openat(current.get(), ".", flags);
}

int openFolderAs(const QByteArray& folder, bool withoutLinks, int flags) {
    if (!withoutLinks)
        return ::open(folder.constData(), flags);
    const int fd = openAt2WithoutLinks(folder.constData(), flags);
    // Only ENOSYS falls back; any other failure, such as ELOOP, is the answer.
    if (fd >= 0 || errno != ENOSYS)
        return fd;
    return openByNamesWithoutLinks(folder, flags);
}

} // namespace

int openFolder(const QString& folder, bool withoutLinks) {
    const QByteArray name = native(folder);
    const int fd = openFolderAs(name, withoutLinks, kFolderFlags);
    // A folder the user may pass but not list: its names can still be used.
    if (fd < 0 && errno == EACCES)
        return openFolderAs(name, withoutLinks, kNamesOnly);
    return fd;
}

Target heldInItsFolder(const Target& target) {
    if (target.isHeld())
        return target;
    // Links are followed first, so the folder opened is the final target's own, reached with links
    // allowed. On failure the path alone becomes the Target, and errno stays as openFolder left
    // it.
    const QString file = followLinks(target.path());
    const int fd = openFolder(folderOf(file), false);
    if (fd < 0)
        return file;
    return Target(file, FileHandle(fd));
}

void syncFolderOf(const Target& target) {
    if (!target.isHeld()) {
        syncFolder(folderOf(target.path()));
        return;
    }
    // A folder held for its names alone cannot be flushed by this user (EBADF).
    if (::fsync(target.folder()) != 0 && errno == EIO)
        fail(folderOf(target.path()));
}

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped without an error.
    if (fd < 0)
        return;
    FileHandle handle(fd);
    if (::fsync(fd) != 0 && errno == EIO)
        fail(folder);
}

} // namespace fp::platform::files::posix
