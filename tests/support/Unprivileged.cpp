/*
 * Runs parts of a test in a forked child and turns the child's exit status into the parent test's
 * result. The child runs an optional `prepare` with the suite's rights, then a step that may
 * change its identity, then the body. It exits 0 on success, 1 on a recorded failure, or kSkipped
 * when `prepare` refuses; in that case the reason reaches the parent through a close-on-exec pipe.
 * runAsOrdinaryUser gives the folder's tree to user 65534 and drops to that user when run as root.
 * bindOverInOwnMountNamespace is meant to run as a `prepare` step inside such a child.
 */
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fp::test {

namespace {

// The exit status by which the child asks the parent to skip the test; any other nonzero status,
// or death by a signal, counts as a failure.
constexpr int kSkipped = 77;

// nftw callback: lchown changes a symbolic link itself rather than its target, and with FTW_PHYS
// the walk does not follow links either. A nonzero return stops the walk and becomes nftw's
// result.
int handOver(const char* path, const struct stat*, int, FTW*) {
    return ::lchown(path, kUnprivilegedId, kUnprivilegedId);
}

// Writes the whole text with a single write call, and is false if the file cannot be opened or
// fewer bytes than the text's size were written.
bool writeText(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return written;
}

// _exit skips atexit handlers and stdio flushing, so the child's printed failures would be lost
// without these flushes.
[[noreturn]] void leave(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

// Forks; the child runs `prepare`, `becomeUser`, then the body, and reports by its exit status.
void runForked(const std::function<bool(QString& reason)>& prepare,
               const std::function<void()>& becomeUser, const std::function<void()>& body,
               const char* part) {
    // Carries the skip reason from child to parent; the parent's read ends at end-of-file once the
    // child exits and the last write end is closed.
    int reasonPipe[2];
    ASSERT_EQ(::pipe2(reasonPipe, O_CLOEXEC), 0);
    // Output still buffered at fork time would otherwise be printed twice, once by each process.
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reasonPipe[0]);
        QString reason;
        // `prepare` runs before `becomeUser`, while the child still has the suite's rights; an
        // empty `prepare` counts as success.
        if (prepare && !prepare(reason)) {
            const QByteArray text = reason.toUtf8();
            [[maybe_unused]] const auto written =
                ::write(reasonPipe[1], text.constData(), text.size());
            leave(kSkipped);
        }
        becomeUser();
        try {
            body();
        } catch (const std::exception& failure) {
            ADD_FAILURE() << "exception in " << part << ": " << failure.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception in " << part;
        }
        // Failures recorded in the child by the body's assertions or by the catches above give
        // status 1.
        leave(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(reasonPipe[1]);
    QByteArray reason;
    char buffer[256];
    // Reading to end-of-file before waitpid means a reason longer than the pipe's buffer cannot
    // block the child while the parent waits for it.
    for (ssize_t got; (got = ::read(reasonPipe[0], buffer, sizeof buffer)) > 0;)
        reason.append(buffer, got);
    ::close(reasonPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only exit status 77 skips; a normal exit with 0 passes, and anything else fails.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped)
        GTEST_SKIP() << reason.toStdString();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << part << " failed (see above)";
}

} // namespace

// errno must still hold the failing call's value, so this is called straight after that call.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

void runAsOrdinaryUser(const QString& folder, const std::function<void()>& body,
                       const std::function<bool(QString& reason)>& prepare) {
    const bool root = ::geteuid() == 0;
    const auto handOverAndPrepare = [&](QString& reason) {
        // The ownership change is made on disk and outlasts the child; 16 caps the descriptors
        // nftw keeps open.
        if (root && ::nftw(folder.toUtf8().constData(), handOver, 16, FTW_PHYS) != 0) {
            std::fprintf(stderr, "cannot hand %s over to the ordinary user\n", qPrintable(folder));
            leave(1);
        }
        return !prepare || prepare(reason);
    };
    // Groups and gid are dropped while the process is still root, because after setuid it can no
    // longer change them; the geteuid check confirms that the switch took effect.
    const auto becomeOrdinaryUser = [root] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                     ::setuid(kUnprivilegedId) != 0 || ::geteuid() != kUnprivilegedId)) {
            std::fprintf(stderr, "cannot become the ordinary user: %s\n", strerror(errno));
            leave(1);
        }
    };
    runForked(handOverAndPrepare, becomeOrdinaryUser, body, "the part run as an ordinary user");
}

void runInChildProcess(const std::function<void()>& body,
                       const std::function<bool(QString& reason)>& prepare) {
    runForked(
        prepare, [] {}, body, "the part run in a child process");
}

bool bindOverInOwnMountNamespace(const QString& source, const QString& target, QString& reason) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root can make a mount namespace directly, while an ordinary user first needs a user
    // namespace in which it holds the right to mount.
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            reason = systemError("no mount namespace here (unshare)");
            return false;
        }
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            reason = systemError("no user namespace for an ordinary user here (unshare)");
            return false;
        }
        // Keep the same ids inside the namespace.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map",
                       QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
            !writeText("/proc/self/gid_map",
                       QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")) {
            reason = systemError("cannot map the user into its namespace");
            return false;
        }
    }
    // Making every mount under / private first keeps the bind mount from propagating back to the
    // parent namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.toUtf8().constData(), target.toUtf8().constData(), nullptr, MS_BIND,
                nullptr) != 0) {
        reason = systemError("cannot bind-mount a file here");
        return false;
    }
    return true;
}

} // namespace fp::test
