// The updater: started by the main program as "Update.exe" beside a downloaded patch while
// the main program ends. It waits for the main program to end, checks the patch's detached
// Ed25519 signature against the vendor's public key, and runs the patch only when the
// signature verifies, from a copy of the checked bytes in a folder that only the user can
// write ("Update.run"). A patch that fails, or that has no such folder to run from, is
// deleted, and a message is left for the main program to show at its next start.

#include "KeyText.h"
#include "platform/PlainSystem.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fp::updater {

namespace {

#ifndef FLEETPATH_UPDATE_PUBLIC_KEY
#define FLEETPATH_UPDATE_PUBLIC_KEY ""
#endif

constexpr const char* kPatchName = "fptupdate.exe";
constexpr const char* kSignatureName = "fptupdate.exe.sig";
constexpr const char* kMessageName = "Update.msg";
// The folder, only the user's, that holds the verified copy while it runs, and the copy's name.
constexpr const char* kRunFolderName = "Update.run";
constexpr const char* kVerifiedName = "FPTUpdate.verified";
// As large as the main program downloads a patch.
constexpr std::size_t kPatchLimit = 64u * 1024u * 1024u;
constexpr std::size_t kSignatureLimit = 4096;
// How long the main program is given to end.
constexpr auto kWaitForMainProgram = std::chrono::seconds(5);

std::string ownFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// A file of the folder found without regard to case, or "" when there is none.
std::string findFile(const std::string& folder, const char* name) {
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (::strcasecmp(entry->d_name, name) == 0 &&
                (found.empty() || std::string(entry->d_name) < found))
                found = entry->d_name;
        ::closedir(dir);
    }
    return found.empty() ? std::string() : folder + "/" + found;
}

// Only a sandbox the user may take (their own folder that nobody else can write) lets the
// variables below stand in for the real ones.
bool inSandbox() {
    const char* root = std::getenv("FLEETPATH_ROOT");
    return root && *root && fp::platform::plain::checkSandbox(root).accepted();
}

bool processRunning(pid_t pid) {
    return pid > 1 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Waits a bounded time until the main program has ended: the parent that started us, or in a
// sandbox the process named by FLEETPATH_UPDATE_PARENT_PID (0: nothing to wait for).
void waitForMainProgram() {
    const pid_t parent = ::getppid();
    pid_t mainProgram = parent;
    if (const char* given = std::getenv("FLEETPATH_UPDATE_PARENT_PID"); given && inSandbox())
        mainProgram = static_cast<pid_t>(std::atol(given));
    const auto deadline = std::chrono::steady_clock::now() + kWaitForMainProgram;
    while (processRunning(mainProgram) && !(mainProgram == parent && ::getppid() != parent) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The vendor's key: built in; in a sandbox FLEETPATH_UPDATE_KEY may replace it.
std::optional<Bytes> publicKey() {
    std::string text = FLEETPATH_UPDATE_PUBLIC_KEY;
    if (const char* given = std::getenv("FLEETPATH_UPDATE_KEY"); given && inSandbox())
        text = given;
    return fromBase64(text, crypto_sign_PUBLICKEYBYTES);
}

// Why the patch may not run, or "" when its signature verifies.
std::string refusal(const std::optional<Bytes>& patch, const std::optional<Bytes>& signature) {
    const std::optional<Bytes> key = publicKey();
    if (!key)
        return "no key to check it with";
    if (!patch)
        return "it could not be read";
    if (!signature)
        return "its signature is missing";
    if (signature->size() != crypto_sign_BYTES)
        return "its signature is damaged";
    if (crypto_sign_verify_detached(signature->data(), patch->data(), patch->size(), key->data()) !=
        0)
        return "its signature does not match";
    return {};
}

void refuse(const std::string& folder, const std::string& patch, const std::string& signature,
            const std::string& reason) {
    ::unlink(patch.c_str());
    if (!signature.empty())
        ::unlink(signature.c_str());
    // Shown in the main program's information box, which holds three short lines.
    const std::string text =
        "The update was not installed: " + reason + ". Please check for updates again.\n";
    writeFile(folder + "/" + kMessageName, Bytes(text.begin(), text.end()), 0644);
}

// A descriptor that is closed when it goes out of scope, unless it is released.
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
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool sameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The folder the verified copy runs from, opened, and made when missing. It must be a folder
// (not a link to one) of this user's own that nobody else may write, or nobody could be sure
// that the copy is the bytes that were checked: -1 when it is not.
int openRunFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return -1;
    return folder.release();
}

// Writes the verified bytes to a copy of their own in the run folder and returns a descriptor
// to run them from, or -1. The copy is made anew (O_EXCL, never through a link) and loses its
// name before it runs, so what runs is exactly what was checked and nothing is left behind.
// The descriptor is closed on exec for a program; a script ("#!") keeps it open, since its
// interpreter reads the script through /dev/fd.
int verifiedCopy(int folder, const Bytes& patch) {
    ::unlinkat(folder, kVerifiedName, 0); // a copy left by an updater that was stopped
    const Descriptor writing(::openat(folder, kVerifiedName,
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (writing.get() < 0)
        return -1;
    const bool script = patch.size() >= 2 && patch[0] == '#' && patch[1] == '!';
    // A file still open for writing cannot be run: it runs from a descriptor for reading.
    Descriptor reading(
        ::openat(folder, kVerifiedName, O_RDONLY | O_NOFOLLOW | (script ? 0 : O_CLOEXEC)));
    const bool ready = writeAll(writing.get(), patch) && reading.get() >= 0 &&
                       sameFile(writing.get(), reading.get());
    ::unlinkat(folder, kVerifiedName, 0);
    return ready ? reading.release() : -1;
}

// Runs the verified bytes from the run folder and waits for them to end.
int runVerified(int folder, const std::string& folderPath, const Bytes& patch) {
    const Descriptor program(verifiedCopy(folder, patch));
    if (program.get() < 0)
        return 1;
    char name[] = "FPTUpdate.exe";
    char* argv[] = {name, nullptr};
    const pid_t pid = ::fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        ::fexecve(program.get(), argv, environ);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::rmdir(folderPath.c_str()); // empty again; kept when something else was put there
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int run() {
    const std::string folder = ownFolder();
    waitForMainProgram();
    if (::chdir(folder.c_str()) != 0)
        return 1;
    const std::string patchPath = findFile(folder, kPatchName);
    if (patchPath.empty())
        return 0;
    const std::string signaturePath = findFile(folder, kSignatureName);
    if (!startSodium()) {
        refuse(folder, patchPath, signaturePath, "its signature could not be checked");
        return 1;
    }
    const std::optional<Bytes> patch = readFile(patchPath, kPatchLimit);
    const std::optional<Bytes> signature =
        signaturePath.empty() ? std::nullopt : readFile(signaturePath, kSignatureLimit);
    const std::string reason = refusal(patch, signature);
    if (!reason.empty()) {
        refuse(folder, patchPath, signaturePath, reason);
        return 2;
    }
    const std::string runFolder = folder + "/" + kRunFolderName;
    const Descriptor runFolderHandle(openRunFolder(runFolder));
    if (runFolderHandle.get() < 0) {
        refuse(folder, patchPath, signaturePath,
               std::string("the folder it would run from, ") + kRunFolderName +
                   ", is not this user's alone");
        return 2;
    }
    return runVerified(runFolderHandle.get(), runFolder, *patch);
}

} // namespace

} // namespace fp::updater

int main() {
    return fp::updater::run();
}
