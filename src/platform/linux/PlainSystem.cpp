/*
 * Plain POSIX helpers on std::string: checking the sandbox folder, spotting leftover files,
 * locating the executable and helper programs, replacing the process, and thin file and write
 * wrappers. checkSandbox makes the name absolute, then refuses links, folders of others and
 * folders that group or others can write. It confirms the resolved path reaches the same inode,
 * then walks every folder above it. A missing sandbox is judged instead by the nearest existing
 * folder above it. Each refusal carries a verdict and a message ending in a remedy.
 */
#include "platform/PlainSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform::plain {

namespace {

// Two kinds count: a hidden name of '.', then name, then the temporary tag; or name followed
// exactly by the backup, journal or new-content suffix.
bool isLeftover(std::string_view entry, std::string_view name) {
    if (entry.starts_with('.') && entry.substr(1).starts_with(name) &&
        entry.substr(1 + name.size()).starts_with(kTemporaryTag))
        return true;
    if (!entry.starts_with(name))
        return false;
    const std::string_view suffix = entry.substr(name.size());
    return suffix == kBackupSuffix || suffix == kJournalSuffix || suffix == kNewContentSuffix;
}

using Verdict = SandboxCheck::Verdict;

constexpr char kSandboxRule[] =
    "a sandbox must be a folder of your own, named directly, that nobody else can write or "
    "replace";
constexpr char kMakeOne[] = "Make one with: mktemp -d ~/fleetpath-sandbox.XXXXXX";

// The message reads 'FLEETPATH_ROOT names <folder>, which <why>; <rule>. <remedy>', with the
// mktemp hint unless another remedy is passed.
SandboxCheck refused(Verdict verdict, const std::string& folder, const std::string& why,
                     const std::string& remedy = kMakeOne) {
    return {verdict, folder,
            "FLEETPATH_ROOT names " + folder + ", which " + why + "; " + kSandboxRule + ". " +
                remedy};
}

// After a call that failed, with its errno.
SandboxCheck unexamined(const std::string& folder, const std::string& path) {
    // errno is saved first because building the strings below may call functions that change it.
    const int error = errno;
    return refused(Verdict::Unexamined, folder,
                   "cannot be examined (" + path + ": " + std::strerror(error) + ")");
}

std::string userText(uid_t user) {
    // uid 0 reads as root, any other as 'another user (uid 1000)'.
    return user == 0 ? "root" : "another user (uid " + std::to_string(user) + ")";
}

std::string modeText(mode_t mode) {
    char text[8];
    // Permission bits plus the setuid, setgid and sticky bits as four octal digits: mode 041777
    // prints as 1777.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Who else may write in a folder, by its mode.
std::string writersText(mode_t mode) {
    // World-writable takes precedence: mode 0777 says everyone, 0775 its group.
    return std::string((mode & S_IWOTH) ? "everyone" : "its group") + " can write in (mode " +
           modeText(mode) + ")";
}

bool ownedByRootOr(const struct stat& info, unsigned user) {
    return info.st_uid == 0 || info.st_uid == user;
}

bool othersMayWrite(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Trailing slashes are dropped first. Relative names join the current folder without resolving '.'
// or '..': 'box/' in /home/u gives /home/u/box, and in / gives /box. If getcwd fails, the folder
// part is empty.
std::string absolute(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.starts_with('/'))
        return path;
    char* current = ::getcwd(nullptr, 0);
    const std::string folder = current ? current : "";
    std::free(current);
    return (folder == "/" ? std::string() : folder) + '/' + path;
}

std::optional<std::string> realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}

// The folders above a real path (no link, no "." or ".." in it), from the root folder down.
std::vector<std::string> foldersAbove(const std::string& real) {
    std::vector<std::string> above;
    if (real == "/")
        return above;
    above.emplace_back("/");
    for (std::size_t slash = real.find('/', 1); slash != std::string::npos;
         slash = real.find('/', slash + 1))
        above.push_back(real.substr(0, slash));
    return above;
}

// A folder above the sandbox whose owner is someone else, or in which others may write without
// the sticky bit, lets them rename the sandbox away and put their own in its place.
std::optional<SandboxCheck> parentRefusal(const std::string& folder, const std::string& real,
                                          unsigned user) {
    for (const std::string& above : foldersAbove(real)) {
        struct stat info {};
        // lstat means a folder swapped for a link after realpath shows as not a directory and is
        // refused.
        if (::lstat(above.c_str(), &info) != 0)
            return unexamined(folder, above);
        if (!S_ISDIR(info.st_mode))
            return refused(Verdict::Unexamined, folder,
                           "lies in " + above + ", which changed while it was examined");
        if (!ownedByRootOr(info, user))
            return refused(Verdict::UnsafeParent, folder,
                           "lies in " + above + ", a folder of " + userText(info.st_uid));
        // The sticky bit, as on /tmp, stops others renaming entries they do not own, so a writable
        // folder with it passes.
        if (othersMayWrite(info) && !(info.st_mode & S_ISVTX))
            return refused(Verdict::UnsafeParent, folder,
                           "lies in " + above + ", which " + writersText(info.st_mode));
    }
    return std::nullopt;
}

// A sandbox that does not exist yet is made in the nearest folder above it that does: only the
// user (or root) may make things there, or someone else could make it first.
SandboxCheck checkMissingSandbox(const std::string& folder, unsigned user) {
    std::string existing = folder;
    std::string missing;
    struct stat info {};
    // Strips components from the end until one exists. For /home/u/a/b with only /home/u present,
    // missing becomes '/a/b' and existing '/home/u'. Any error but ENOENT, or failing at '/', is
    // refused as unexamined.
    for (;;) {
        const std::size_t slash = existing.rfind('/');
        missing.insert(0, existing.substr(slash));
        existing.resize(slash == 0 ? 1 : slash);
        if (::stat(existing.c_str(), &info) == 0)
            break;
        if (errno != ENOENT || existing == "/")
            return unexamined(folder, existing);
    }
    // Every missing name is checked, because '.' or '..' would not be resolved in the path joined
    // at the end.
    for (std::size_t at = 0; at < missing.size();) {
        const std::size_t end = std::min(missing.find('/', at + 1), missing.size());
        const std::string_view name = std::string_view(missing).substr(at + 1, end - at - 1);
        if (name == "." || name == "..")
            return refused(Verdict::Unexamined, folder,
                           "does not exist and is named through \"" + std::string(name) + '"');
        at = end;
    }
    const std::optional<std::string> real = realPath(existing);
    if (!real)
        return unexamined(folder, existing);
    if (::lstat(real->c_str(), &info) != 0)
        return unexamined(folder, *real);
    // The nearest existing folder must belong to the user or root and be closed to group and
    // others, whatever its sticky bit.
    if (!ownedByRootOr(info, user) || othersMayWrite(info))
        return refused(Verdict::OpenToOthers, folder,
                       "does not exist, and someone else could make it first in " + *real,
                       "Make it yourself first: mkdir -m 700 " + folder);
    if (std::optional<SandboxCheck> refusal = parentRefusal(folder, *real, user))
        return *refusal;
    // Joins the resolved existing folder with the missing tail; when that folder is '/', the empty
    // prefix avoids '//'.
    return {Verdict::Accepted, (*real == "/" ? std::string() : *real) + missing, {}};
}

} // namespace

SandboxCheck checkSandbox(std::string_view root, unsigned user) {
    const std::string folder = absolute(std::string(root));
    // The name itself, not what a link there points to.
    const int fd = ::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // ENOENT, also given when an earlier component is missing, goes to the missing-sandbox check.
    // A link as last component still opens, as the link itself, and is refused below.
    if (fd < 0)
        return errno == ENOENT ? checkMissingSandbox(folder, user) : unexamined(folder, folder);
    struct stat info {};
    const bool examined = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!examined)
        return unexamined(folder, folder);
    if (S_ISLNK(info.st_mode))
        return refused(Verdict::Link, folder, "is a symbolic link");
    if (info.st_uid != user)
        return refused(Verdict::OwnedByAnother, folder, "belongs to " + userText(info.st_uid));
    if (othersMayWrite(info))
        return refused(Verdict::WritableByOthers, folder, writersText(info.st_mode),
                       "Take that right away with: chmod go-w " + folder);
    // The links on the way are resolved once, here; the real path must lead to what was
    // examined.
    const std::optional<std::string> real = realPath(folder);
    struct stat same {};
    if (!real || ::lstat(real->c_str(), &same) != 0)
        return unexamined(folder, folder);
    // Device and inode must match what fstat saw, or the name was replaced between the two looks.
    if (same.st_dev != info.st_dev || same.st_ino != info.st_ino)
        return refused(Verdict::Unexamined, folder, "changed while it was examined");
    if (std::optional<SandboxCheck> refusal = parentRefusal(folder, *real, user))
        return *refusal;
    return {Verdict::Accepted, *real, {}};
}

SandboxCheck checkSandbox(std::string_view root) {
    // Uses the effective user id, as file permission checks do.
    return checkSandbox(root, ::geteuid());
}

// A folder that cannot be opened answers true, so callers assume leftovers may be there; otherwise
// the scan stops at the first match.
bool mayHoldLeftoversOf(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        if (isLeftover(entry->d_name, name)) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator, and a result that fills the 4096-byte buffer may be cut off, so
    // it counts as failure and gives an empty string.
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    // An executable at '/prog' gives '/'.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Prefers libexec/fleetpath/<name> under the parent of the executable's folder, so /usr/bin gives
// /usr/libexec/fleetpath/<name>. Otherwise it returns the name beside the executable without
// checking that it exists; an empty folder yields '/' plus the name.
std::string libraryProgram(std::string_view name) {
    const std::string folder = executableFolder();
    const std::size_t parent = folder.rfind('/');
    if (parent != std::string::npos) {
        std::string installed = folder.substr(0, parent) + "/libexec/fleetpath/";
        installed += name;
        struct stat info {};
        if (::stat(installed.c_str(), &info) == 0)
            return installed;
    }
    std::string beside = folder + '/';
    beside += name;
    return beside;
}

int runInPlace(const std::string& program, char* const arguments[]) {
    // Buffered output is flushed because execv discards stdio buffers; execv returns only on
    // failure, so errno is its reason.
    std::fflush(nullptr);
    ::execv(program.c_str(), arguments);
    return errno;
}

// O_NOFOLLOW refuses a link as last component, and O_NONBLOCK keeps a FIFO from blocking the open.
// A file that is not regular is closed by file's destructor on return.
std::optional<PlainFile> PlainFile::openRegular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    PlainFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return file;
}

PlainFile::~PlainFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::ptrdiff_t PlainFile::read(char* buffer, std::size_t capacity) {
    for (;;) {
        // Retries reads cut short by a signal; other errors give -1, and end of file gives 0.
        const ssize_t got = ::read(m_fd, buffer, capacity);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool PlainFile::rewind() {
    return ::lseek(m_fd, 0, SEEK_SET) == 0;
}

// Gives the descriptor away and clears close-on-exec so it survives an exec; the destructor then
// closes nothing.
int PlainFile::handOn() {
    const int fd = m_fd;
    m_fd = -1;
    ::fcntl(fd, F_SETFD, 0);
    return fd;
}

void setEnvironment(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// Loops over short writes; EINTR retries, and any other error or a zero-byte write returns false.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace fp::platform::plain
