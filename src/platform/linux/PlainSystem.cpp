#include "platform/PlainSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform::plain {

namespace {

bool isLeftover(std::string_view entry, std::string_view name) {
    if (entry.starts_with('.') && entry.substr(1).starts_with(name) &&
        entry.substr(1 + name.size()).starts_with(kTemporaryTag))
        return true;
    if (!entry.starts_with(name))
        return false;
    const std::string_view suffix = entry.substr(name.size());
    return suffix == kBackupSuffix || suffix == kJournalSuffix || suffix == kNewContentSuffix;
}

} // namespace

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
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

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
    std::fflush(nullptr);
    ::execv(program.c_str(), arguments);
    return errno;
}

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
        const ssize_t got = ::read(m_fd, buffer, capacity);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool PlainFile::rewind() {
    return ::lseek(m_fd, 0, SEEK_SET) == 0;
}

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
