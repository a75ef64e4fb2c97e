#include "platform/linux/PosixFiles.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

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
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

int writeAll(int fd, const char* data, qsizetype size) {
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
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        failNotRegular(path);
    return info;
}

FileHandle openRegular(const QString& path, int flags, mode_t mode) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            fail(path, EISDIR);
        if (!S_ISREG(info.st_mode))
            failNotRegular(path);
    }
    const int fd =
        ::open(native(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A pipe or socket put there since the look: opened for writing without a reader.
        if (errno == ENXIO)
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
    if (attributes & ReadOnly)
        return mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}

QString followLinks(QString path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(static_cast<qsizetype>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(native(path).constData(), target.data(), PATH_MAX);
        if (length < 0)
            fail(path);
        const QString next = QString::fromUtf8(target.constData(), length);
        path = next.startsWith(QLatin1Char('/')) ? next : folderOf(path) + QLatin1Char('/') + next;
    }
    fail(path, ELOOP);
}

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    FileHandle handle(fd);
    if (::fsync(fd) != 0 && errno == EIO)
        fail(folder);
}

} // namespace fp::platform::files::posix
