/*
 * Reads regular files and stamps them: a FileStamp records device, inode, size and the
 * modification and change times in nanoseconds, so that two stamps can be compared to see whether
 * a file was replaced or changed. A reader is opened from a target or adopts a descriptor at a
 * given offset, then reads sequentially or at explicit offsets.
 */
#include "platform/FileReader.h"

#include "platform/linux/PosixFiles.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform::files {

using namespace posix;

namespace {

qint64 nanoseconds(const timespec& time) {
    // Example: 2 seconds and 5 nanoseconds give 2000000005.
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stampFrom(const struct stat& info) {
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

} // namespace

std::optional<FileStamp> stampOf(const Target& target) {
    struct stat info {};
    if (!statTarget(target, info) || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampFrom(info);
}

qint64 wallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

FileReader FileReader::open(const Target& target) {
    return FileReader(openRegular(target, O_RDONLY), target.path());
}

FileReader FileReader::adopt(int fd, const QString& path, qint64 offset) {
    // The descriptor is owned at once, so it is closed when a check below fails.
    FileHandle file(fd);
    statRegular(file.get(), path);
    // Moving to the offset lets read() continue from there.
    if (::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
        fail(path);
    // Not to be handed on to whatever this process starts.
    ::fcntl(file.get(), F_SETFD, FD_CLOEXEC);
    return FileReader(std::move(file), path);
}

FileStamp FileReader::stamp() const {
    return stampFrom(statRegular(m_file.get(), m_path));
}

qint64 FileReader::read(char* into, qint64 capacity) {
    for (;;) {
        // A call interrupted by a signal is retried; 0 means the end of the file.
        const ssize_t got = ::read(m_file.get(), into, static_cast<size_t>(capacity));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            fail(m_path);
    }
}

qint64 FileReader::readAt(qint64 offset, char* into, qint64 length) const {
    qint64 done = 0;
    // pread leaves the file position alone, so readAt can be mixed with read(); it loops until
    // length bytes arrive or the file ends, returning fewer then.
    while (done < length) {
        const ssize_t got = ::pread(m_file.get(), into + done, static_cast<size_t>(length - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(m_path);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace fp::platform::files
