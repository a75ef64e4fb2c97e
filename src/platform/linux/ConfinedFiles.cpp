/*
 * Opens files for reading without trusting the name twice: a path is first held with O_PATH,
 * checked to be a regular file, its real place read back from /proc/self/fd, and only then
 * reopened for reading through that same descriptor. openInside adds the check that the real place
 * lies under the canonical path of a given folder. OpenedFile then reads the reopened descriptor,
 * either whole under a size limit or piece by piece.
 */
#include "platform/ConfinedFiles.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"
#include "platform/linux/PosixFiles.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform::files {

namespace {

using posix::fail;

QString procPath(int fd) {
    return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

// The place of an open descriptor with every link resolved, as the kernel keeps it.
QString realPlace(int fd, const QString& path) {
    // readlink writes no terminator, so only the returned length is converted.
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length =
        ::readlink(procPath(fd).toUtf8().constData(), target.data(), target.size());
    if (length < 0)
        fail(path);
    return QString::fromUtf8(target.constData(), length);
}

// An empty folder, as canonicalPath gives for one that cannot be resolved, contains nothing, and
// the root contains everything. Otherwise the added separator makes /a/b lie inside /a while /ab
// does not.
bool liesInside(const QString& place, const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (folder == QLatin1String("/"))
        return true;
    return place == folder || place.startsWith(folder + QLatin1Char('/'));
}

// Finds the file without opening it (O_PATH opens no device and waits for no pipe) and
// checks that it is a regular file; returns the descriptor that holds it.
FileHandle findRegular(const QString& path) {
    if (path.isEmpty())
        fail(path, ENOENT);
    FileHandle found(::open(path.toUtf8().constData(), O_PATH | O_CLOEXEC));
    if (!found.isOpen())
        fail(path);
    struct stat info {};
    if (::fstat(found.get(), &info) != 0)
        fail(path);
    if (!S_ISREG(info.st_mode))
        posix::failNotRegular(path);
    return found;
}

// Opens for reading the very file that `found` holds.
OpenedFile reopenForReading(const FileHandle& found, const QString& path) {
    // Opening /proc/self/fd/N reaches the very file that N holds, even if its name was changed or
    // replaced since it was found.
    FileHandle file(
        ::open(procPath(found.get()).toUtf8().constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        fail(path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(path);
    return OpenedFile(std::move(file), static_cast<qint64>(info.st_size));
}

} // namespace

QString OpenedFile::descriptorPath() const {
    return procPath(m_handle.get());
}

std::optional<QByteArray> OpenedFile::readUpTo(qint64 limit) {
    // A file whose recorded size already passes the limit is refused before any read; since it may
    // grow meanwhile, each read checks the running total again.
    if (m_size > limit)
        return std::nullopt;
    QByteArray content;
    content.reserve(static_cast<qsizetype>(m_size));
    char buffer[65536];
    for (;;) {
        const qsizetype got = posix::readFull(m_handle.get(), buffer, sizeof buffer);
        if (got < 0)
            throw err::fromErrno(errno);
        if (content.size() + got > limit)
            return std::nullopt;
        content.append(buffer, got);
        // A read shorter than the buffer is taken as the end of the file and ends the loop.
        if (got < qsizetype(sizeof buffer))
            return content;
    }
}

qsizetype OpenedFile::read(char* buffer, qsizetype capacity) {
    const qsizetype got = posix::readFull(m_handle.get(), buffer, capacity);
    if (got < 0)
        throw err::fromErrno(errno);
    return got;
}

OpenedFile openInside(const QString& path, const QString& folder) {
    const FileHandle found = findRegular(path);
    const QString place = realPlace(found.get(), path);
    // The folder is canonicalised too, so that a folder reached through a link still compares
    // against the file's resolved place.
    if (!liesInside(place, canonicalPath(folder)))
        throw RuntimeError(err::PathFileAccessError,
                           QStringLiteral("%1: %2 leads out of %3")
                               .arg(err::description(err::PathFileAccessError), path, folder));
    return reopenForReading(found, path);
}

OpenedFile openRegular(const QString& path) {
    return reopenForReading(findRegular(path), path);
}

bool isPresent(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(path.toUtf8().constData(), &info) == 0;
}

} // namespace fp::platform::files
