#include "platform/FileReader.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fp::platform::files {

namespace {

[[noreturn]] void fail(const QString& path, int code = errno) {
    throw err::fromErrno(code, path);
}

qint64 nanoseconds(const timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stampFrom(const struct stat& info) {
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

} // namespace

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampFrom(info);
}

qint64 wallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

FileReader FileReader::open(const QString& path) {
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    FileReader reader(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(path);
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw RuntimeError(err::PathFileAccessError, err::description(err::PathFileAccessError) +
                                                         QStringLiteral(": ") + path +
                                                         QStringLiteral(" is not a regular file"));
    // Blocking reads from here on: a regular file never waits anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return reader;
}

FileReader::FileReader(FileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

FileReader::~FileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

FileStamp FileReader::stamp() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        fail(m_path);
    return stampFrom(info);
}

qint64 FileReader::read(char* into, qint64 capacity) {
    for (;;) {
        const ssize_t got = ::read(m_fd, into, static_cast<size_t>(capacity));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            fail(m_path);
    }
}

qint64 FileReader::readAt(qint64 offset, char* into, qint64 length) const {
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, into + done, static_cast<size_t>(length - done),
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
