#include "platform/Launcher.h"

#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fp::platform {

namespace {

// "http:", "mailto:", "file:": a scheme of two characters or more.
bool isUrl(const QString& target) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

int codeForSpawnError(int error) {
    switch (error) {
    case ENOENT:
        return ILauncher::FileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return ILauncher::PathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return ILauncher::AccessDenied;
    case ENOEXEC:
        return ILauncher::NoAssociation;
    default:
        return ILauncher::OutOfResources;
    }
}

// Collects the child when it ends, so that no zombie stays behind; the caller does not wait.
void reapWhenEnded(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is collected when the program ends.
    }
}

// The attributes and file actions of one spawn, released when the scope ends.
class SpawnSetup {
public:
    explicit SpawnSetup(const QString& folder) {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
        if (!folder.isEmpty()) {
            m_folder = QFile::encodeName(folder);
            ::posix_spawn_file_actions_addchdir_np(&m_actions, m_folder.constData());
        }
        // A program of its own: a new session, no signal blocked or ignored on our behalf.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&m_attributes);
        ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    QByteArray m_folder;
};

// Starts the program file with exactly these arguments, in `folder` when one is given.
// Returns 0, or the errno of the failed start; `pid` is the started child.
int spawn(const QString& program, const QStringList& arguments, const QString& folder, pid_t& pid) {
    QByteArrayList storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    const SpawnSetup setup(folder);
    return ::posix_spawn(&pid, storage.first().constData(), setup.actions(), setup.attributes(),
                         argv.data(), environ);
}

// Starts a program that is not waited for.
int spawnDetached(const QString& program, const QStringList& arguments, const QString& folder) {
    pid_t pid = 0;
    const int error = spawn(program, arguments, folder, pid);
    if (error == 0)
        reapWhenEnded(pid);
    return error;
}

// How long the desktop's opener is given to say whether it could open its target.
std::atomic<int> openerVerdictMilliseconds{3000};

std::mutex& noticeLock() {
    static std::mutex lock;
    return lock;
}

LateLaunchFailureNotice& installedNotice() {
    static LateLaunchFailureNotice notice;
    return notice;
}

// The exit status of a child that ends within the time, or nothing while it still runs.
std::optional<int> exitStatusWithin(pid_t pid, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0 && errno != EINTR)
            return 0; // already collected elsewhere: nothing more to learn
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        const timespec step{0, 5'000'000};
        ::nanosleep(&step, nullptr);
    }
}

// xdg-open's exit status as a launch result: 0 opened, 2 no such file, 3 no tool for it,
// 4 the action failed, 1 a usage error.
constexpr int kOpenerNoMethod = 3;
constexpr int kOpenerFailed = 4;

// Collects an opener that outlived its verdict window, and tells when it ends without having
// opened its target.
void watchOpener(pid_t pid, const QString& target) {
    try {
        std::thread([pid, target] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0) {
                if (errno != EINTR)
                    return;
            }
            if (WIFEXITED(status) &&
                (WEXITSTATUS(status) == kOpenerNoMethod || WEXITSTATUS(status) == kOpenerFailed))
                tellLateLaunchFailure(target);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the opener is collected when the program ends, untold.
    }
}

int codeForOpenerStatus(int status) {
    switch (status) {
    case 0:
        return ILauncher::Launched;
    case 2:
        return ILauncher::FileNotFound;
    default:
        return ILauncher::NoAssociation;
    }
}

// The path a launch means: absolute as given, else in the working folder (or the current
// one); a bare program name that is not there is looked for on the PATH.
QString locate(const QString& file, const QString& folder) {
    if (QDir::isAbsolutePath(file))
        return QDir::cleanPath(file);
    const QDir current(currentDirectory());
    const QDir base = folder.isEmpty() ? current : QDir(current.absoluteFilePath(folder));
    const QString path = QDir::cleanPath(base.absoluteFilePath(file));
    if (!QFileInfo::exists(path) && !file.contains(QLatin1Char('/'))) {
        const QString onPath = QStandardPaths::findExecutable(file);
        if (!onPath.isEmpty())
            return onPath;
    }
    return path;
}

int missingCode(const QString& path) {
    return files::folderExists(QFileInfo(path).absolutePath()) ? ILauncher::FileNotFound
                                                               : ILauncher::PathNotFound;
}

class ProcessLauncher final : public ILauncher {
public:
    int execute(const QString& verb, const QString& file, const QString& parameters,
                const QString& folder) override {
        const QString action = verb.toLower();
        const bool explore = action == QLatin1String("explore");
        if (!action.isEmpty() && action != QLatin1String("open") && !explore)
            return NoAssociation;
        if (file.isEmpty())
            return FileNotFound;
        if (!folder.isEmpty() && !files::folderExists(folder))
            return PathNotFound;
        if (isUrl(file))
            return explore ? NoAssociation : openWithDesktop(file, folder);

        const QString path = locate(file, folder);
        const QFileInfo target(path);
        if (!target.exists())
            return missingCode(path);
        if (target.isDir())
            return openWithDesktop(path, folder);
        if (explore)
            return NoAssociation;
        if (target.isExecutable()) {
            const int error = spawnDetached(path, QProcess::splitCommand(parameters), folder);
            if (error == 0)
                return Launched;
            // Marked executable but not a program (a document on a FAT volume): open it as
            // the document it is.
            if (error != ENOEXEC)
                return codeForSpawnError(error);
        }
        return openWithDesktop(path, folder);
    }

private:
    // Hands a document, folder or URL to the desktop's opener as one argument. Paths are
    // absolute here, so the argument can never be taken for an option. The opener's verdict
    // is waited for a short while; an opener still running by then (one that keeps the
    // program it started in the foreground) counts as a success.
    static int openWithDesktop(const QString& target, const QString& folder) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return NoAssociation;
        pid_t pid = 0;
        const int error = spawn(opener, {target}, folder, pid);
        if (error != 0)
            return codeForSpawnError(error);
        const std::optional<int> status = exitStatusWithin(pid, openerVerdictMilliseconds);
        if (!status) {
            watchOpener(pid, target);
            return Launched;
        }
        return codeForOpenerStatus(*status);
    }
};

} // namespace

template <> ILauncher& backendInstance<ILauncher>() {
    static ProcessLauncher launcher;
    return launcher;
}

void setLateLaunchFailureNotice(LateLaunchFailureNotice notice) {
    const std::lock_guard<std::mutex> hold(noticeLock());
    installedNotice() = std::move(notice);
}

void tellLateLaunchFailure(const QString& target) {
    LateLaunchFailureNotice notice;
    {
        const std::lock_guard<std::mutex> hold(noticeLock());
        notice = installedNotice();
    }
    if (notice)
        notice(target);
}

void setOpenerVerdictWindow(int milliseconds) {
    openerVerdictMilliseconds = milliseconds;
}

bool processStillRunning(qint64 processId) {
    if (processId <= 0)
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace fp::platform
