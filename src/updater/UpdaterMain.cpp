// The updater: started by the main program as "Update.exe" beside a downloaded patch while
// the main program ends. It waits for the main program to end, checks the patch's detached
// Ed25519 signature against the vendor's public key, and runs the patch only when the
// signature verifies. A patch that fails is deleted, and a message is left for the main
// program to show at its next start.

#include "KeyText.h"

#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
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
constexpr const char* kVerifiedPrefix = "FPTUpdate.verified.";
constexpr std::size_t kPatchLimit = 1024u * 1024u * 1024u;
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

bool inSandbox() {
    const char* root = std::getenv("FLEETPATH_ROOT");
    return root && *root;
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

// Runs the verified bytes from a private copy, so that the program started is exactly what
// was checked, and waits for it to end.
int runVerified(const std::string& folder, const Bytes& patch) {
    std::string path = folder + "/" + kVerifiedPrefix + "XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return 1;
    ::close(fd);
    if (!writeFile(path, patch, 0700) || ::chmod(path.c_str(), 0700) != 0) {
        ::unlink(path.c_str());
        return 1;
    }
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
        ::unlink(path.c_str());
        return 1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::unlink(path.c_str());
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
    return runVerified(folder, *patch);
}

} // namespace

} // namespace fp::updater

int main() {
    return fp::updater::run();
}
