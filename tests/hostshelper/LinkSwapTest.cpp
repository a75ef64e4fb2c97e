// The helper's requests as root while another root writer swaps /etc/hosts for a symbolic link
// into an ordinary user's folder and back, again and again (an atomic exchange of two names).
// The link leads through what another user may change, so no request may ever write the file
// it leads to, whatever the moment of the swap. Runs as root only, in a child process whose /etc
// is a private overlay on a memory file system (flushes cost nothing, so a few seconds hold
// thousands of requests); the machine's own /etc is never touched.
#include "hostshelper/Session.h"
#include "platform/ContentDigest.h"
#include "sites/HostsRequest.h"
#include "support/PrivateEtc.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fp::test {
namespace {

namespace request = sites::HostsRequest;
using request::Operation;

constexpr char kHosts[] = "/etc/hosts";
// The other name of the exchange: the link while the file is at /etc/hosts, and the other way
// round.
constexpr char kSwapped[] = "/etc/hosts-swapped";
constexpr char kContent[] = "127.0.0.1\tlocalhost\n";

// A memory file system at `folder` in a mount namespace of this process, under the private
// /etc that lands in it.
bool privateEtcInMemory(const QString& folder, QString& reason) {
    if (::geteuid() != 0) {
        reason = QStringLiteral("runs as root only, on a private copy of /etc");
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "mode=0755") != 0) {
        reason = systemError("no memory file system in a mount namespace here");
        return false;
    }
    return privateEtcInOwnMountNamespace(folder + QStringLiteral("/layers"), reason);
}

struct stat statusOf(const char* path) {
    struct stat info {};
    ::lstat(path, &info);
    return info;
}

// What a regular file at `path` holds, its name not followed; nothing when it is no such file.
std::optional<QByteArray> regularContent(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    std::optional<QByteArray> content;
    if (file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle) && file.size() >= 0)
        content = file.readAll();
    return content;
}

// Exchanges /etc/hosts and the link, as fast as it can, until told to stop. A write that
// replaced the link by a file (a rename over the name while the link had it) is answered by a
// new link, so that the link is in play throughout.
class Swapper {
public:
    explicit Swapper(const QByteArray& linkTarget)
        : m_thread([this, linkTarget] { run(linkTarget); }) {}
    ~Swapper() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int swaps() const { return m_swaps; }

private:
    void run(const QByteArray& linkTarget) {
        while (!m_stop) {
            if (::syscall(SYS_renameat2, AT_FDCWD, kHosts, AT_FDCWD, kSwapped, RENAME_EXCHANGE) ==
                0)
                ++m_swaps;
            if (!S_ISLNK(statusOf(kHosts).st_mode) && !S_ISLNK(statusOf(kSwapped).st_mode)) {
                ::unlink("/etc/hosts-link");
                if (::symlink(linkTarget.constData(), "/etc/hosts-link") == 0)
                    ::rename("/etc/hosts-link", kSwapped);
            }
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_swaps = 0;
    std::thread m_thread;
};

// The user's file, watched after every request: a write through the link is counted and
// undone, so that every later request meets the file as it was.
class UserFile {
public:
    explicit UserFile(QByteArray path)
        : m_path(std::move(path)), m_seen(statusOf(m_path.constData())) {}
    // True when the file was written since the last look.
    bool putBackWhenWritten() {
        const struct stat now = statusOf(m_path.constData());
        if (now.st_ino == m_seen.st_ino && now.st_ctim.tv_sec == m_seen.st_ctim.tv_sec &&
            now.st_ctim.tv_nsec == m_seen.st_ctim.tv_nsec)
            return false;
        const int fd = ::open(m_path.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, kContent, std::strlen(kContent));
            ::fchmod(fd, 0644);
            ::close(fd);
        }
        m_seen = statusOf(m_path.constData());
        return true;
    }

private:
    QByteArray m_path;
    struct stat m_seen;
};

// Saves and additions, one after another, as the program sends them, for a bounded time: each
// save names what the hosts file (wherever the swap has put it) holds when it is sent.
class Requests final : public hostshelper::Input {
public:
    explicit Requests(std::chrono::milliseconds span)
        : m_deadline(std::chrono::steady_clock::now() + span) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        if (m_pending.isEmpty() && !next())
            return 0;
        const qsizetype size = std::min(capacity, m_pending.size());
        std::memcpy(buffer, m_pending.constData(), static_cast<size_t>(size));
        m_pending.remove(0, size);
        return size;
    }
    int sent() const { return m_sent; }
    bool lastWasAddition() const { return m_sent % 2 == 0; }

private:
    bool next() {
        if (m_sent == kMostRequests || std::chrono::steady_clock::now() > m_deadline)
            return false;
        const int n = m_sent++;
        if (n % 2 == 1) {
            const QByteArray entry = "10.0." + QByteArray::number(n / 256 % 256) + '.' +
                                     QByteArray::number(n % 256) + "\tswap" +
                                     QByteArray::number(n) + ".example\tswapped";
            m_pending = request::encode({Operation::Append, entry, {}}).join();
            return true;
        }
        const QByteArray now =
            regularContent(kHosts).value_or(regularContent(kSwapped).value_or(QByteArray()));
        m_pending = request::encode(
                        {Operation::Save, kContent, {now.size(), platform::ContentDigest::of(now)}})
                        .join();
        return true;
    }

    static constexpr int kMostRequests = 20000;
    const std::chrono::steady_clock::time_point m_deadline;
    QByteArray m_pending;
    int m_sent = 0;
};

TEST(LinkSwapTest, NoRequestWritesThroughALinkSwappedInForTheHostsFile) {
    QTemporaryDir memory;
    ASSERT_TRUE(memory.isValid());
    runInChildProcess(
        [&] {
            // The user's file, in a folder of theirs, holds what the hosts file holds: a
            // write through the link is never refused for what it finds there.
            const QString folder = memory.path() + QStringLiteral("/user");
            const QByteArray file = QFile::encodeName(folder + QStringLiteral("/hosts"));
            ASSERT_TRUE(QDir().mkpath(folder));
            {
                QFile user(QString::fromUtf8(file));
                ASSERT_TRUE(user.open(QIODevice::WriteOnly) && user.write(kContent) > 0);
            }
            for (const QByteArray& path : {QFile::encodeName(folder), file})
                ASSERT_EQ(::chown(path.constData(), kUnprivilegedId, kUnprivilegedId), 0);
            const struct stat before = statusOf(file.constData());
            ::unlink(kHosts);
            {
                QFile hosts(QString::fromLatin1(kHosts));
                ASSERT_TRUE(hosts.open(QIODevice::WriteOnly) && hosts.write(kContent) > 0);
            }
            ASSERT_EQ(::symlink(file.constData(), kSwapped), 0);
            qunsetenv("FLEETPATH_ROOT");

            Requests requests(std::chrono::milliseconds(3000));
            UserFile user(file);
            int answeredOk = 0;
            int writesThrough[2] = {}; // by saves, by additions
            Swapper swapper(file);
            hostshelper::serve(requests,
                               {[&](const QByteArray& line) {
                                    answeredOk += line.trimmed() == "OK";
                                    writesThrough[requests.lastWasAddition()] +=
                                        user.putBackWhenWritten();
                                },
                                [](const QString&) {}},
                               QStringLiteral("0"));
            swapper.stop();
            std::printf("%d of %d requests answered OK during %d swaps; %d saves and %d "
                        "additions wrote the user's file\n",
                        answeredOk, requests.sent(), swapper.swaps(), writesThrough[0],
                        writesThrough[1]);
            EXPECT_EQ(writesThrough[0] + writesThrough[1], 0);

            const struct stat after = statusOf(file.constData());
            EXPECT_EQ(regularContent(file.constData()), QByteArray(kContent));
            EXPECT_EQ(after.st_ino, before.st_ino) << "the user's file was replaced";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("hosts")});
            EXPECT_GT(answeredOk, 0);
            EXPECT_GT(swapper.swaps(), 0);
        },
        [&](QString& reason) { return privateEtcInMemory(memory.path(), reason); });
}

} // namespace
} // namespace fp::test
