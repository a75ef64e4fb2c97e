/*
 * Carries out the program's file operations on Linux with POSIX calls: reading, appending,
 * replacing, copying, listing and changing modes. Many take a Target, a path paired with an open
 * descriptor of its folder, so that the folder checked is the folder written. privilegedTarget
 * builds that target for a root process outside a sandbox: a path without links is held directly,
 * and one through links is walked name by name and refused when anything passed could be changed
 * by someone other than root. FileHandle owns one descriptor, and finish() flushes it to disk
 * before closing.
 */
#include "platform/Files.h"

#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "platform/linux/PosixFiles.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fp::platform::files {

using namespace posix;

namespace {

// Callers get the stat of an entry that is no link; it may still be a folder or a device, which
// they check themselves.
struct stat statOrFail(const Target& target) {
    struct stat info {};
    if (!statTarget(target, info))
        fail(target.path());
    // A held name is never followed: a link there is no file of the program's.
    if (S_ISLNK(info.st_mode))
        failNotRegular(target.path());
    return info;
}

QByteArray readFrom(int fd, const QString& path) {
    const struct stat info = statRegular(fd, path);
    QByteArray content;
    // The reserve uses the size at open time plus one byte; a file that grows meanwhile is still
    // read to its end, since the loop stops only at a read of 0.
    content.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const qsizetype got = readFull(fd, buffer, sizeof buffer);
        if (got < 0)
            fail(path);
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    return content;
}

// The content of an open file, piece by piece.
class FileSource final : public replacement::Source {
public:
    FileSource(int fd, const QString& path) : m_fd(fd), m_path(path) {}
    // Returns what readFull got for this piece, 0 once the file is used up.
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype got = readFull(m_fd, buffer, capacity);
        if (got < 0)
            fail(m_path);
        return got;
    }

private:
    int m_fd;
    QString m_path;
};

} // namespace

// Finds a name in a folder ignoring case when the exact name is absent. The exact path wins if
// anything is there, even a dangling link, since lstat does not follow. Otherwise, among the
// case-insensitive matches, the lowest in QString order wins, so with HOSTS and Hosts both present
// HOSTS is chosen. With no match, or a folder that cannot be opened, the exact path comes back.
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

bool fileExists(const Target& target) {
    struct stat info {};
    // Any entry but a folder counts, devices included; an empty path never exists.
    return !target.path().isEmpty() && statTarget(target, info) && !S_ISDIR(info.st_mode);
}

bool folderExists(const QString& path) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.isEmpty() && ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void setAttributes(const Target& target, int attributes) {
    const QString& path = target.path();
    const struct stat info = statOrFail(target);
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        failNotRegular(path);
    // Only the permission bits are carried over, with the attributes applied by modeWith.
    const mode_t mode = modeWith(info.st_mode & 07777, attributes);
    // Through a descriptor of the file that was looked at; a file nobody may read (mode 0)
    // is changed by its name.
    const int fd = openTarget(target, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EACCES || !changeMode(target, mode))
            fail(path);
        return;
    }
    const FileHandle file(fd);
    // The opened file is checked again to be regular, as the name may have been replaced between
    // the stat and the open.
    statRegular(fd, path);
    if (::fchmod(fd, mode) != 0)
        fail(path);
}

// Archive is always set; ReadOnly only when nobody, owner, group or others, has write permission.
// Example: mode 0444 gives Archive | ReadOnly, 0644 gives Archive alone.
int attributes(const Target& target) {
    const struct stat info = statOrFail(target);
    const bool writable = info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
    return Archive | (writable ? 0 : ReadOnly);
}

QByteArray readAll(const QString& path) {
    const FileHandle file = openRegular(path, O_RDONLY);
    return readFrom(file.get(), path);
}

std::optional<char> lastByte(const QString& path) {
    const FileHandle file = openRegular(path, O_RDONLY);
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    // An empty file, or a seek that fails with -1, gives no last byte.
    if (size <= 0)
        return std::nullopt;
    char last = 0;
    if (::pread(file.get(), &last, 1, size - 1) != 1)
        fail(path);
    return last;
}

void append(const Target& target, const QByteArray& bytes) {
    const QString& path = target.path();
    FileHandle file = openRegular(target, O_WRONLY | O_APPEND | O_CREAT);
    // The size before writing is kept, so that a failed write can be cut back to it and leave the
    // file as it was.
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
    // A write error that shows only at close is reported too.
    if (file.closeReporting() != 0)
        fail(path);
}

// Creates the file or cuts it to zero bytes, reporting a failed close.
void createEmpty(const Target& target) {
    FileHandle file = openRegular(target, O_WRONLY | O_CREAT | O_TRUNC);
    if (file.closeReporting() != 0)
        fail(target.path());
}

void replaceContents(const QString& path, const QByteArray& bytes) {
    replacement::BytesSource source(bytes);
    replacement::replace(path, source);
}

void replaceContents(const QString& path, const QByteArray& bytes, int attributes) {
    replacement::BytesSource source(bytes);
    replacement::replace(path, source, attributes);
}

void remove(const QString& path) {
    if (::unlink(native(path).constData()) != 0)
        fail(path);
}

// Only a missing file is tolerated and gives false; any other failure is reported.
bool removeIfExists(const QString& path) {
    if (::unlink(native(path).constData()) == 0)
        return true;
    if (errno != ENOENT)
        fail(path);
    return false;
}

// A failed rename is reported under the source name; after success, syncFolder runs on the
// destination's folder.
void rename(const QString& from, const QString& to) {
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        fail(from);
    syncFolder(folderOf(to));
}

// Streams the source into replacement::replace piece by piece instead of reading it whole first.
void copy(const QString& from, const QString& to) {
    const FileHandle file = openRegular(from, O_RDONLY);
    FileSource source(file.get(), from);
    replacement::replace(to, source);
}

void makeFolder(const QString& path) {
    // EEXIST is not an error, whatever kind of entry holds the name.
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
    // Names come back without . and .., sorted by QString's case-sensitive ordering.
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
    // Links, and file systems that report no type, need a stat through the folder's descriptor;
    // flags 0 make fstatat follow the link, so a dangling link is Missing.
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

// stat follows links; an empty or unreachable path is Missing.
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

// realpath resolves every link, . and .. and needs the path to exist; otherwise, as for an empty
// path, the result is empty. Its allocated result is released with free.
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

namespace {

// Owned by root and writable by neither group nor others: 0755 owned by root passes, 0775 owned by
// root fails, and any other owner fails.
bool onlyRootMayChange(const struct stat& info) {
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

[[noreturn]] void failUntrusted(const QString& path, const QString& through) {
    throw RuntimeError(err::PermissionDenied,
                       QStringLiteral("%1: %2 leads through %3, which someone other than root "
                                      "may change; nothing was written")
                           .arg(err::description(err::PermissionDenied), path, through));
}

// What a walk passed on its way, for the check once it knows whether a link was among it.
struct Passed {
    QString path;
    struct stat info;
};

// What a name is, seen through a descriptor of the thing itself (a link is not followed):
// whatever is put at the name later, the descriptor stays on what was looked at.
FileHandle openEntry(int folder, const QString& name, const QString& path, struct stat& info) {
    // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so the walk can see it and
    // read its text; on failure the handle stays closed and errno is left for the caller.
    FileHandle entry(::openat(folder, native(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.isOpen() && ::fstat(entry.get(), &info) != 0)
        fail(path);
    return entry;
}

QString linkText(int link, const QString& path) {
    QByteArray text(static_cast<qsizetype>(PATH_MAX), '\0');
    // An empty name reads the link that the descriptor itself holds.
    const ssize_t length = ::readlinkat(link, "", text.data(), PATH_MAX);
    if (length < 0)
        fail(path);
    return QString::fromUtf8(text.constData(), length);
}

// Walks the path one name at a time through descriptors of the folders passed, following
// symbolic links by hand, and checks what it passed once it knows whether a link was among it.
// The folder it ends in is held for the write: the folder checked is the folder written.
Target walkToTrustedTarget(const QString& path) {
    QStringList pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved;                // "" is the root folder
    std::vector<FileHandle> folders; // from the root folder down to `resolved`
    // The walk always starts at the root, so a relative path is taken from /.
    folders.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat root {};
    if (!folders.back().isOpen() || ::fstat(folders.back().get(), &root) != 0)
        fail(QStringLiteral("/"));
    QList<Passed> passed{{QStringLiteral("/"), root}};
    bool followedLink = false;
    int links = 0;
    std::optional<struct stat> target;
    QString targetPath;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // Drops the last resolved name and its folder descriptor: /a/b becomes /a, and /a
            // becomes "" (the root, which stays at the root).
            resolved =
                resolved.left(std::max<qsizetype>(resolved.lastIndexOf(QLatin1Char('/')), 0));
            if (folders.size() > 1)
                folders.pop_back();
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + name;
        struct stat info {};
        FileHandle entry = openEntry(folders.back().get(), name, next, info);
        if (!entry.isOpen()) {
            // A missing last name is the file about to be made; a missing name on the way fails.
            if (errno == ENOENT && pending.isEmpty()) {
                targetPath = next;
                break;
            }
            fail(next);
        }
        if (S_ISLNK(info.st_mode)) {
            // More than 40 links fail with ELOOP, the same bound the kernel uses.
            if (++links > 40)
                fail(path, ELOOP);
            followedLink = true;
            passed.append({next, info});
            const QString text = linkText(entry.get(), next);
            // The link's text goes ahead of the names still to come. An absolute link restarts
            // from the root, keeping only its descriptor; a relative one continues in the folder
            // holding the link. Example: /etc/hosts as a link to ../x/h continues with .., x, h
            // from /etc.
            pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            if (text.startsWith(QLatin1Char('/'))) {
                resolved.clear();
                folders.resize(1);
            }
            continue;
        }
        // The last name ends the walk without joining passed; it is checked below only if a link
        // was followed.
        if (pending.isEmpty()) {
            targetPath = next;
            target = info;
            break;
        }
        if (!S_ISDIR(info.st_mode))
            fail(next, ENOTDIR);
        passed.append({next, info});
        resolved = next;
        folders.push_back(std::move(entry));
    }
    // A target that exists must be a regular file.
    if (target && S_ISDIR(target->st_mode))
        fail(targetPath, EISDIR);
    if (target && !S_ISREG(target->st_mode))
        failNotRegular(targetPath);
    if (followedLink) {
        // A missing target adds nothing to check; every folder and link passed, and an existing
        // target, must then be root's alone.
        if (target)
            passed.append({targetPath, *target});
        for (const Passed& step : passed) {
            // A link's own mode means nothing; its owner and its folder do.
            const bool trusted =
                S_ISLNK(step.info.st_mode) ? step.info.st_uid == 0 : onlyRootMayChange(step.info);
            if (!trusted)
                failUntrusted(path, step.path);
        }
    }
    // The folder reached, opened for the write itself ("." is never a link).
    FileHandle folder(::openat(folders.back().get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        fail(folderOf(targetPath));
    return Target(targetPath, std::move(folder));
}

// The target when no link is on its way: its folder opened in one look-up that follows none,
// and its name no link; nothing when there is a link, for the walk to check.
std::optional<Target> targetWithoutLinks(const QString& path) {
    // ELOOP while opening the folder is taken as a link on the way and sends the path to the walk;
    // other failures are reported.
    const int fd = openFolder(folderOf(path), true);
    if (fd < 0) {
        if (errno == ELOOP)
            return std::nullopt;
        fail(path);
    }
    Target target(path, FileHandle(fd));
    struct stat info {};
    if (!statTarget(target, info)) {
        if (errno != ENOENT)
            fail(path);
        return target; // named where it will be made
    }
    if (S_ISLNK(info.st_mode))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        failNotRegular(path);
    return target;
}

} // namespace

Target privilegedTarget(const QString& path) {
    // Any other process, or a sandboxed one, gets the bare path as its Target.
    if (::geteuid() != 0 || !sandboxRoot().isEmpty())
        return path;
    if (std::optional<Target> direct = targetWithoutLinks(path))
        return std::move(*direct);
    return walkToTrustedTarget(path);
}

// The folder descriptor is shared and const, so targets made by beside() hold the same folder,
// which is closed with the last of them.
Target::Target(const QString& path, FileHandle folder)
    : m_path(path), m_folder(std::make_shared<const FileHandle>(std::move(folder))) {}

Target Target::exactly(const QString& path) {
    const int fd = openFolder(folderOf(path), true);
    if (fd < 0)
        fail(path);
    return Target(path, FileHandle(fd));
}

QString Target::name() const {
    return nameOf(m_path);
}

Target Target::beside(const QString& name) const {
    const QString folder = folderOf(m_path);
    // Example: beside("hosts.new") on /etc/hosts gives /etc/hosts.new; for /x at the root it gives
    // /hosts.new without a doubled separator.
    const QString path = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + name;
    return Target(path, m_folder);
}

FileHandle FileHandle::create(const QString& path) {
    // Creates or empties the file with mode 0644 before the umask, following any link at the name.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(path);
    return FileHandle(fd);
}

// The moved-from handle holds -1, so only one of the two ever closes the descriptor.
FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // A move onto itself must not close its own descriptor.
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
    // A closed handle fails with BadFileName.
    if (m_fd < 0)
        throw err::error(err::BadFileName);
    if (const int code = writeAll(m_fd, bytes.constData(), bytes.size()))
        throw err::fromErrno(code);
}

void FileHandle::finish() {
    if (m_fd < 0)
        throw err::error(err::BadFileName);
    // When fsync fails, the descriptor is still closed before the error is thrown.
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
    // Returns 0 or the errno of a failed close; the descriptor counts as given up either way.
    return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno;
}

} // namespace fp::platform::files

namespace fp::platform::files {

void setExecutable(const QString& path) {
    const struct stat info = statOrFail(path);
    const mode_t mode = info.st_mode & 07777;
    // Adds execute for each class that may read, and always for the owner: 0644 becomes 0755, 0600
    // becomes 0700, 0200 becomes 0300.
    const mode_t execute = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                           ((mode & S_IROTH) ? S_IXOTH : 0) | S_IXUSR;
    // statOrFail has refused a link at the name, and the mode is then changed by that name.
    if (::chmod(native(path).constData(), mode | execute) != 0)
        fail(path);
}

} // namespace fp::platform::files
