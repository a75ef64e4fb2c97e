#include "platform/Launcher.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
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
// Returns 0, or the errno of the failed start.
int spawnDetached(const QString& program, const QStringList& arguments, const QString& folder) {
    QByteArrayList storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    const SpawnSetup setup(folder);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, storage.first().constData(), setup.actions(),
                                    setup.attributes(), argv.data(), environ);
    if (error == 0)
        reapWhenEnded(pid);
    return error;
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
    // absolute here, so the argument can never be taken for an option.
    static int openWithDesktop(const QString& target, const QString& folder) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return NoAssociation;
        const int error = spawnDetached(opener, {target}, folder);
        return error == 0 ? Launched : codeForSpawnError(error);
    }
};

} // namespace

template <> ILauncher& backendInstance<ILauncher>() {
    static ProcessLauncher launcher;
    return launcher;
}

bool processStillRunning(qint64 processId) {
    if (processId <= 0)
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace fp::platform
