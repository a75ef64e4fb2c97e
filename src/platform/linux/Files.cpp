#include "platform/Files.h"

#include "platform/ErrorNumbers.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform::files {

namespace {

QByteArray native(const QString& path) {
    return path.toUtf8();
}

[[noreturn]] void fail(const QString& path, int code = errno) {
    throw err::fromErrno(code, path);
}

// Closes a descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports what the close reported (a delayed write error).
    int closeNow() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int openOrFail(const QString& path, int flags, mode_t mode = 0644) {
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        fail(path);
    return fd;
}

// Writes every byte or reports the errno of the failing write.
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

struct stat statOrFail(const QString& path) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        fail(path);
    return info;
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

// Writes the content into a new temporary file beside `path` and renames it over `path`.
// Returns 0, or the errno of a step that a write in place may still get past.
int replaceByRename(const QString& path, const QByteArray& bytes) {
    struct stat original {};
    const bool existed = ::stat(native(path).constData(), &original) == 0;

    QByteArray pattern = native(folderOf(path) + QStringLiteral("/.") + nameOf(path)) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder closed to new files may still hold a file that can be written in place.
        if (existed && (errno == EACCES || errno == EPERM))
            return errno;
        fail(path);
    }
    Descriptor temp(fd);
    auto discard = [&](int code) {
        ::unlink(pattern.constData());
        fail(path, code);
    };
    if (const int code = writeAll(fd, bytes.constData(), bytes.size()))
        discard(code);
    if (::fsync(fd) != 0)
        discard(errno);
    const mode_t mode = existed ? (original.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0)
        discard(errno);
    if (existed && (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) &&
        ::fchown(fd, original.st_uid, original.st_gid) != 0) {
        // The owner could not be kept: a write in place keeps it.
        ::unlink(pattern.constData());
        return EPERM;
    }
    if (temp.closeNow() != 0)
        discard(errno);
    if (::rename(pattern.constData(), native(path).constData()) != 0) {
        const int code = errno;
        ::unlink(pattern.constData());
        if (code == EBUSY || code == EXDEV || code == EPERM || code == EACCES)
            return code;
        fail(path, code);
    }
    return 0;
}

// Writes the whole content over the file in place, after a backup copy beside it. A failure
// puts the old content back.
void replaceInPlace(const QString& path, const QByteArray& bytes) {
    const QByteArray old = readAll(path);
    const QString backup = path + QStringLiteral(".fleetpath-backup");
    replaceByRename(backup, old);

    Descriptor file(openOrFail(path, O_WRONLY));
    auto writeContent = [&](const QByteArray& content) {
        if (::lseek(file.get(), 0, SEEK_SET) != 0)
            return errno;
        if (const int code = writeAll(file.get(), content.constData(), content.size()))
            return code;
        if (::ftruncate(file.get(), content.size()) != 0)
            return errno;
        return ::fsync(file.get()) == 0 ? 0 : errno;
    };
    if (const int code = writeContent(bytes)) {
        if (writeContent(old) == 0)
            ::unlink(native(backup).constData());
        fail(path, code);
    }
    if (file.closeNow() != 0)
        fail(path);
    ::unlink(native(backup).constData());
}

} // namespace

QString resolve(const QString& folder, const QString& name) {
    const QString exact = folder + QLatin1Char('/') + name;
    struct stat info {};
    if (::lstat(native(exact).constData(), &info) == 0)
        return exact;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return exact;
    QString match;
    while (const dirent* entry = ::readdir(dir)) {
        const QString candidate = QString::fromUtf8(entry->d_name);
        if (candidate.compare(name, Qt::CaseInsensitive) == 0 &&
            (match.isEmpty() || candidate < match))
            match = candidate;
    }
    ::closedir(dir);
    return match.isEmpty() ? exact : folder + QLatin1Char('/') + match;
}

bool fileExists(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(native(path).constData(), &info) == 0 &&
           !S_ISDIR(info.st_mode);
}

bool folderExists(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void setAttributes(const QString& path, int attributes) {
    const struct stat info = statOrFail(path);
    mode_t mode = info.st_mode & 07777;
    if (attributes & ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(native(path).constData(), mode) != 0)
        fail(path);
}

int attributes(const QString& path) {
    const struct stat info = statOrFail(path);
    const bool writable = info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
    return Archive | (writable ? 0 : ReadOnly);
}

QByteArray readAll(const QString& path) {
    Descriptor file(openOrFail(path, O_RDONLY));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(path);
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    QByteArray content;
    content.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    return content;
}

std::optional<char> lastByte(const QString& path) {
    Descriptor file(openOrFail(path, O_RDONLY));
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    if (size <= 0)
        return std::nullopt;
    char last = 0;
    if (::pread(file.get(), &last, 1, size - 1) != 1)
        fail(path);
    return last;
}

void append(const QString& path, const QByteArray& bytes) {
    Descriptor file(openOrFail(path, O_WRONLY | O_APPEND | O_CREAT));
    struct stat before {};
    if (::fstat(file.get(), &before) != 0)
        fail(path);
    if (const int code = writeAll(file.get(), bytes.constData(), bytes.size())) {
        // Never leave half a line behind.
        if (::ftruncate(file.get(), before.st_size) != 0) {
        }
        fail(path, code);
    }
    if (file.closeNow() != 0)
        fail(path);
}

void createEmpty(const QString& path) {
    Descriptor file(openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
    if (file.closeNow() != 0)
        fail(path);
}

void replaceContents(const QString& path, const QByteArray& bytes) {
    if (replaceByRename(path, bytes) != 0)
        replaceInPlace(path, bytes);
}

void remove(const QString& path) {
    if (::unlink(native(path).constData()) != 0)
        fail(path);
}

bool removeIfExists(const QString& path) {
    if (::unlink(native(path).constData()) == 0)
        return true;
    if (errno != ENOENT)
        fail(path);
    return false;
}

void rename(const QString& from, const QString& to) {
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        fail(from);
}

void copy(const QString& from, const QString& to) {
    replaceContents(to, readAll(from));
}

void makeFolder(const QString& path) {
    if (::mkdir(native(path).constData(), 0755) != 0 && errno != EEXIST)
        fail(path);
}

QStringList list(const QString& folder) {
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        fail(folder);
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QString::fromUtf8(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

WriteHandle WriteHandle::create(const QString& path) {
    return WriteHandle(openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
}

WriteHandle::WriteHandle(WriteHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

WriteHandle& WriteHandle::operator=(WriteHandle&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

WriteHandle::~WriteHandle() {
    close();
}

void WriteHandle::write(const QByteArray& bytes) {
    if (m_fd < 0)
        throw err::error(err::BadFileName);
    if (const int code = writeAll(m_fd, bytes.constData(), bytes.size()))
        throw err::fromErrno(code);
}

void WriteHandle::close() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

} // namespace fp::platform::files

namespace fp::platform::files {

void setExecutable(const QString& path) {
    const struct stat info = statOrFail(path);
    const mode_t mode = info.st_mode & 07777;
    const mode_t execute = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                           ((mode & S_IROTH) ? S_IXOTH : 0) | S_IXUSR;
    if (::chmod(native(path).constData(), mode | execute) != 0)
        fail(path);
}

} // namespace fp::platform::files
