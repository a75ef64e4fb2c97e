#pragma once

// The few system services that fleetpathctl's quick listing and the updater need, without Qt:
// the listing starts without loading Qt, whose start alone would take longer than listing a
// large hosts file. The program's own services (Paths.h, Files.h, Launcher.h) are built on these
// where they share a rule.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fp::platform::plain {

// The names an interrupted replacement of the file NAME leaves beside it: NAME followed by
// one of these, and temporary files ".NAME" + kTemporaryTag + "PID.XXXXXX" (see Replacement.h).
inline constexpr char kTemporaryTag[] = ".fleetpath-";
inline constexpr char kBackupSuffix[] = ".fleetpath-backup";
inline constexpr char kJournalSuffix[] = ".fleetpath-journal";
inline constexpr char kNewContentSuffix[] = ".fleetpath-new";

// True when the folder holds a leftover of an interrupted replacement of the file `name`, or
// cannot be read to tell; a set-aside backup ("NAME.fleetpath-kept") is no leftover.
bool mayHoldLeftoversOf(const std::string& folder, std::string_view name);

// The sandbox that FLEETPATH_ROOT names is its owner's alone, for root as for anyone: the folder
// itself (a final symbolic link is not followed) must be the user's and writable by nobody
// else, and no folder above it may let anyone but root and the user replace it: each is owned
// by root or the user, and writable by others only when sticky (as /tmp is). A folder that does
// not exist yet is taken when nobody else could make it first. The program then works in the
// folder's real path, so that no link on the way can be turned elsewhere later.
struct SandboxCheck {
    enum class Verdict {
        Accepted,
        Link,             // the name is a symbolic link
        OwnedByAnother,   // another user owns the folder
        WritableByOthers, // its group or others may write in it
        OpenToOthers,     // it does not exist, and someone else could make it first
        UnsafeParent,     // a folder above it is another user's, or others may write in it
        Unexamined,       // it could not be examined
    };
    Verdict verdict = Verdict::Unexamined;
    std::string folder;  // the folder's real path when it is accepted, else as it was named
    std::string refusal; // why it is refused and how to put that right; empty when accepted
    bool accepted() const { return verdict == Verdict::Accepted; }
};
// For the user `user` (a user id), or for the running program's effective user.
SandboxCheck checkSandbox(std::string_view root, unsigned user);
SandboxCheck checkSandbox(std::string_view root);

// The folder of the running executable.
std::string executableFolder();

// A program of the package's own: in an installed tree ../libexec/fleetpath/NAME beside the
// executable's folder, in a build tree the executable's folder itself.
std::string libraryProgram(std::string_view name);

// Replaces the running program by `program` with the arguments (argv[0] included, ending in a
// null): same process, terminal and exit status. Returns only when it could not, with errno.
int runInPlace(const std::string& program, char* const arguments[]);

// A regular file open for reading; no link is followed, and opening never blocks (a FIFO is
// no regular file).
class PlainFile {
public:
    // The file, or nothing when it is no regular file or cannot be opened.
    static std::optional<PlainFile> openRegular(const std::string& path);
    PlainFile(PlainFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    PlainFile& operator=(PlainFile&&) = delete;
    PlainFile(const PlainFile&) = delete;
    ~PlainFile();

    // Up to `capacity` bytes; 0 at the end, -1 on a failure (errno says which).
    std::ptrdiff_t read(char* buffer, std::size_t capacity);
    // Back to the first byte; false on a failure.
    bool rewind();
    // Gives up the descriptor, left open for the program this process is replaced by.
    int handOn();

private:
    explicit PlainFile(int fd) : m_fd(fd) {}
    int m_fd;
};

// Sets or removes (nullptr) a variable of the environment.
void setEnvironment(const char* name, const char* value);

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all of the bytes to the file descriptor; false on a failure (errno says which).
bool writeAll(int fd, std::string_view bytes);

} // namespace fp::platform::plain
