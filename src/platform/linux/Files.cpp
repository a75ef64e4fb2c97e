#include "platform/Files.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fp::platform::files {

namespace {

QByteArray native(const QString& path) {
    return path.toUtf8();
}

[[noreturn]] void fail(const QString& path, int code = errno) {
    throw err::fromErrno(code, path);
}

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

QByteArray readFrom(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(path);
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    QByteArray content;
    content.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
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

mode_t modeWith(mode_t mode, int attributes) {
    if (attributes & ReadOnly)
        return mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}

// The file a path stands for: symbolic links are followed to their last target, which need
// not exist yet.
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

// Flushes a folder, so that a rename or delete in it lasts.
void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    FileHandle handle(fd);
    if (::fsync(fd) != 0 && errno == EIO)
        fail(folder);
}

// Temporary files are named ".NAME.fleetpath-PID.XXXXXX" beside the file they replace, so the
// program knows its own leftovers and the process that made them.
const QString kTemporaryTag = QStringLiteral(".fleetpath-");
constexpr int kStaleAfterSeconds = 600;

bool processIsAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// A new temporary file beside `path`, locked for as long as it is open: a lock that can be
// taken tells that no running save holds the file.
struct Temporary {
    FileHandle file;
    QByteArray name;
};

// Nothing when the folder refuses new files (the errno is left for the caller).
std::optional<Temporary> createTemporary(const QString& path) {
    Temporary temp;
    temp.name = native(folderOf(path) + QStringLiteral("/.") + nameOf(path) + kTemporaryTag +
                       QString::number(::getpid())) +
                ".XXXXXX";
    const int fd = ::mkostemp(temp.name.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    temp.file = FileHandle(fd);
    ::flock(fd, LOCK_EX);
    return temp;
}

// Fills a temporary file: content, final mode and owner, flushed. Returns 0 or an errno.
int fill(const Temporary& temp, const QByteArray& bytes, mode_t mode, const struct stat* owner) {
    const int fd = temp.file.get();
    if (::fchmod(fd, mode) != 0)
        return errno;
    if (owner && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()) &&
        ::fchown(fd, owner->st_uid, owner->st_gid) != 0)
        return EPERM;
    if (const int code = writeAll(fd, bytes.constData(), bytes.size()))
        return code;
    return ::fsync(fd) == 0 ? 0 : errno;
}

bool refusesNewFiles(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

[[noreturn]] void failUnsafe(const QString& path, int code) {
    throw RuntimeError(err::numberForErrno(code),
                       QStringLiteral("%1: %2 cannot be replaced safely, because no backup copy "
                                      "of it can be made in %3 (%4)")
                           .arg(err::description(err::numberForErrno(code)), path, folderOf(path),
                                QString::fromLocal8Bit(std::strerror(code))));
}

// Writes the backup copy of `path` through a temporary file and a rename, so that it is whole
// whenever it exists. The returned handle keeps the copy open and locked.
FileHandle writeBackup(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QString backup = backupPathOf(path);
    std::optional<Temporary> temp = createTemporary(path);
    if (!temp) {
        const int code = errno;
        if (refusesNewFiles(code))
            failUnsafe(path, code);
        fail(backup, code);
    }
    if (const int code = fill(*temp, bytes, mode, nullptr)) {
        ::unlink(temp->name.constData());
        fail(backup, code);
    }
    if (::rename(temp->name.constData(), native(backup).constData()) != 0) {
        const int code = errno;
        ::unlink(temp->name.constData());
        fail(backup, code);
    }
    syncFolder(folderOf(path));
    return std::move(temp->file);
}

// Writes the content over the file itself and gives it its mode. Returns 0 or an errno.
int writeOver(const QString& path, const QByteArray& bytes, mode_t mode) {
    int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // The owner of a read-only file lifts its write bit for the write.
        struct stat info {};
        if (::stat(native(path).constData(), &info) != 0 || info.st_uid != ::geteuid() ||
            ::chmod(native(path).constData(), (info.st_mode & 07777) | S_IWUSR) != 0)
            return EACCES;
        fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return errno;
    FileHandle file(fd);
    if (const int code = writeAll(fd, bytes.constData(), bytes.size()))
        return code;
    if (::ftruncate(fd, bytes.size()) != 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return errno;
    return file.closeReporting();
}

// Writes the whole content over the file in place, after a verified backup copy beside it.
// The backup is removed only once the file is whole again; a failure puts the old content
// back.
void replaceInPlace(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QByteArray old = readAll(path);
    const struct stat original = statOrFail(path);
    const QString backup = backupPathOf(path);
    // A backup that outlived the tidying belongs to a write that is still running.
    if (::access(native(backup).constData(), F_OK) == 0)
        throw RuntimeError(err::PathFileAccessError,
                           QStringLiteral("%1: another write of %2 is under way")
                               .arg(err::description(err::PathFileAccessError), path));
    FileHandle held = writeBackup(path, old, original.st_mode & 07777);
    if (::lseek(held.get(), 0, SEEK_SET) != 0 || readFrom(held.get(), backup) != old ||
        readAll(backup) != old) {
        ::unlink(native(backup).constData());
        throw RuntimeError(err::DeviceIOError,
                           QStringLiteral("%1: the backup copy %2 does not read back as written")
                               .arg(err::description(err::DeviceIOError), backup));
    }
    if (const int code = writeOver(path, bytes, mode)) {
        if (writeOver(path, old, original.st_mode & 07777) == 0)
            ::unlink(native(backup).constData());
        fail(path, code);
    }
    ::unlink(native(backup).constData());
    syncFolder(folderOf(path));
}

// Replaces the file through a temporary file and a rename. Returns 0, or the errno of a step
// that a write in place may still get past.
int replaceByRename(const QString& path, const QByteArray& bytes, std::optional<int> attributes) {
    struct stat original {};
    const bool existed = ::stat(native(path).constData(), &original) == 0;
    const mode_t current = existed ? (original.st_mode & 07777) : 0644;
    const mode_t mode = attributes ? modeWith(current, *attributes) : current;

    std::optional<Temporary> temp = createTemporary(path);
    if (!temp) {
        const int code = errno;
        // A folder closed to new files can take no backup either: a write in place would be
        // blind.
        if (existed && refusesNewFiles(code))
            failUnsafe(path, code);
        fail(path, code);
    }
    if (const int code = fill(*temp, bytes, mode, existed ? &original : nullptr)) {
        ::unlink(temp->name.constData());
        // The owner could not be kept: a write in place keeps it.
        if (code == EPERM)
            return code;
        fail(path, code);
    }
    if (::rename(temp->name.constData(), native(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temp->name.constData());
        if (existed && (code == EBUSY || code == EXDEV || code == EPERM || code == EACCES))
            return code;
        fail(path, code);
    }
    syncFolder(folderOf(path));
    if (temp->file.closeReporting() != 0)
        fail(path);
    return 0;
}

void removeStaleTemporaries(const QString& path) {
    const QString folder = folderOf(path);
    const QString name = nameOf(path);
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return;
    QStringList found;
    while (const dirent* entry = ::readdir(dir)) {
        const QString candidate = QString::fromUtf8(entry->d_name);
        if (isTemporaryOf(candidate, name))
            found.append(candidate);
    }
    ::closedir(dir);
    for (const QString& candidate : found) {
        const QString tempPath = folder + QLatin1Char('/') + candidate;
        const qsizetype pidStart = 1 + name.size() + kTemporaryTag.size();
        const pid_t pid =
            candidate.mid(pidStart, candidate.lastIndexOf(QLatin1Char('.')) - pidStart).toInt();
        const int fd =
            ::open(native(tempPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        FileHandle file(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Another running process may be between making its file and locking it.
        const bool young = ::time(nullptr) - info.st_mtime < kStaleAfterSeconds;
        if (pid != ::getpid() && processIsAlive(pid) && young)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlink(native(tempPath).constData());
    }
}

// A name for keeping a backup that could not be put back, not taken yet.
QString keptPathOf(const QString& path) {
    QString kept = path + QStringLiteral(".fleetpath-kept");
    for (int n = 2; ::access(native(kept).constData(), F_OK) == 0; ++n)
        kept = path + QStringLiteral(".fleetpath-kept-%1").arg(n);
    return kept;
}

// How long after its backup was made an interrupted write can have touched the file last.
constexpr int kInterruptedWriteWindowSeconds = 600;

void restoreFromBackup(const QString& path) {
    const QString backup = backupPathOf(path);
    const int fd = ::open(native(backup).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    FileHandle held(fd);
    // A running write in place holds its backup.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat saved {};
    if (::fstat(fd, &saved) != 0 || !S_ISREG(saved.st_mode))
        return;
    const QByteArray old = readFrom(fd, backup);
    struct stat current {};
    const bool exists = ::stat(native(path).constData(), &current) == 0;
    if (exists && readAll(path) == old) {
        // Killed before the write began; the mode may have been lifted for it already.
        if ((current.st_mode & 07777) != (saved.st_mode & 07777) &&
            ::chmod(native(path).constData(), saved.st_mode & 07777) != 0)
            fail(path);
        ::unlink(native(backup).constData());
        syncFolder(folderOf(path));
        return;
    }
    if (exists && current.st_mtime <= saved.st_mtime + kInterruptedWriteWindowSeconds) {
        // The write was cut short: the content from before it comes back.
        if (const int code = writeOver(path, old, saved.st_mode & 07777))
            fail(path, code);
        ::unlink(native(backup).constData());
        syncFolder(folderOf(path));
        return;
    }
    // The file changed later by other hands: neither is thrown away.
    const QString kept = keptPathOf(path);
    if (::rename(native(backup).constData(), native(kept).constData()) != 0)
        fail(backup);
    syncFolder(folderOf(path));
    throw RuntimeError(
        err::PathFileAccessError,
        QStringLiteral("%1: a write of %2 was interrupted and the file was changed "
                       "afterwards; its content from before that write is kept in %3")
            .arg(err::description(err::PathFileAccessError), path, kept));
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
    if (::chmod(native(path).constData(), modeWith(info.st_mode & 07777, attributes)) != 0)
        fail(path);
}

int attributes(const QString& path) {
    const struct stat info = statOrFail(path);
    const bool writable = info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
    return Archive | (writable ? 0 : ReadOnly);
}

QByteArray readAll(const QString& path) {
    FileHandle file(openOrFail(path, O_RDONLY));
    return readFrom(file.get(), path);
}

std::optional<char> lastByte(const QString& path) {
    FileHandle file(openOrFail(path, O_RDONLY));
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    if (size <= 0)
        return std::nullopt;
    char last = 0;
    if (::pread(file.get(), &last, 1, size - 1) != 1)
        fail(path);
    return last;
}

void append(const QString& path, const QByteArray& bytes) {
    FileHandle file(openOrFail(path, O_WRONLY | O_APPEND | O_CREAT));
    struct stat before {};
    if (::fstat(file.get(), &before) != 0)
        fail(path);
    if (const int code = writeAll(file.get(), bytes.constData(), bytes.size())) {
        // Never leave half a line behind.
        if (::ftruncate(file.get(), before.st_size) != 0)
            throw RuntimeError(err::numberForErrno(code),
                               err::fromErrno(code, path).description() +
                                   QStringLiteral(" (the file may end in a partial line)"));
        fail(path, code);
    }
    if (file.closeReporting() != 0)
        fail(path);
}

void createEmpty(const QString& path) {
    FileHandle file(openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
    if (file.closeReporting() != 0)
        fail(path);
}

namespace {

void replace(const QString& path, const QByteArray& bytes, std::optional<int> attributes) {
    const QString target = followLinks(path);
    recoverInterruptedWrite(target);
    if (replaceByRename(target, bytes, attributes) == 0)
        return;
    const mode_t current = statOrFail(target).st_mode & 07777;
    replaceInPlace(target, bytes, attributes ? modeWith(current, *attributes) : current);
}

} // namespace

void replaceContents(const QString& path, const QByteArray& bytes) {
    replace(path, bytes, std::nullopt);
}

void replaceContents(const QString& path, const QByteArray& bytes, int attributes) {
    replace(path, bytes, attributes);
}

void recoverInterruptedWrite(const QString& path) {
    const QString target = followLinks(path);
    removeStaleTemporaries(target);
    restoreFromBackup(target);
}

bool isTemporaryOf(const QString& candidate, const QString& name) {
    const QString prefix = QLatin1Char('.') + name + kTemporaryTag;
    if (!candidate.startsWith(prefix))
        return false;
    // PID '.' six characters of mkstemp
    const QString rest = candidate.mid(prefix.size());
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0 || rest.size() - dot - 1 != 6)
        return false;
    return std::all_of(rest.begin(), rest.begin() + dot, [](QChar c) { return c.isDigit(); });
}

QString backupPathOf(const QString& path) {
    return path + QStringLiteral(".fleetpath-backup");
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
    syncFolder(folderOf(to));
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

namespace {

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::File;
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

// The kind of a listed entry: from its directory record when that is plain, else from a
// look-up that follows a symbolic link.
EntryKind kindOfEntry(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::Other;
    }
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry.d_name, &info, 0) != 0)
        return EntryKind::Missing;
    return kindOfMode(info.st_mode);
}

} // namespace

EntryKind entryKind(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(native(path).constData(), &info) != 0)
        return EntryKind::Missing;
    return kindOfMode(info.st_mode);
}

QList<FolderEntry> listEntries(const QString& folder) {
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        fail(folder);
    QList<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QString::fromUtf8(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            entries.append({name, kindOfEntry(dir, *entry)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

QString canonicalPath(const QString& path) {
    if (path.isEmpty())
        return {};
    char* resolved = ::realpath(native(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString canonical = QString::fromUtf8(resolved);
    std::free(resolved);
    return canonical;
}

FileHandle FileHandle::create(const QString& path) {
    return FileHandle(openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
}

void FileHandle::write(const QByteArray& bytes) {
    if (m_fd < 0)
        throw err::error(err::BadFileName);
    if (const int code = writeAll(m_fd, bytes.constData(), bytes.size()))
        throw err::fromErrno(code);
}

void FileHandle::finish() {
    if (m_fd < 0)
        throw err::error(err::BadFileName);
    if (::fsync(m_fd) != 0) {
        const int code = errno;
        close();
        throw err::fromErrno(code);
    }
    if (const int code = closeReporting())
        throw err::fromErrno(code);
}

void FileHandle::close() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

int FileHandle::closeReporting() {
    if (m_fd < 0)
        return 0;
    return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno;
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
