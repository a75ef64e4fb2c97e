#include "platform/Clock.h"
#include "platform/Elevation.h"
#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::platform {

namespace {

// pkexec's own exit statuses: the authorisation was dismissed, or not given (which is also
// how it ends when no authentication agent could ask; it then says so on its error output:
// "No authentication agent found.", or, where it tried an agent of its own on a terminal
// that the program does not have, "Error creating textual authentication agent: ...").
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;
constexpr char kNoAgentText[] = "authentication agent";
// How much of pkexec's error output is kept to tell why it ended.
constexpr qsizetype kErrorTailBytes = 4096;
// How long an authorised helper may take to carry out one request.
constexpr std::int32_t kReplyMilliseconds = 30000;

// The authentication notice is on while this lives: a question that ends in any way (an
// answer, a refusal, a failure) takes it down.
class AuthenticationPending {
public:
    AuthenticationPending() { noticeAuthentication(true); }
    ~AuthenticationPending() { noticeAuthentication(false); }
    AuthenticationPending(const AuthenticationPending&) = delete;
    AuthenticationPending& operator=(const AuthenticationPending&) = delete;
};

// Owner of the file, or of the folder where a missing file would be made.
std::optional<uid_t> ownerOf(const QString& file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) == 0)
        return info.st_uid;
    if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info) == 0)
        return info.st_uid;
    return std::nullopt;
}

class PkexecElevation final : public IElevation {
public:
    bool needed(const QString& hostsFile) override {
        if (!sandboxRoot().isEmpty() || ::geteuid() == 0)
            return false;
        const std::optional<uid_t> owner = ownerOf(hostsFile);
        return owner && *owner != ::geteuid();
    }

    QByteArray send(const QByteArrayList& request) override {
        if (!m_helper || m_helper->state() == QProcess::NotRunning)
            start();
        // The process keeps each piece, shared, until the pipe has taken it.
        for (const QByteArray& piece : request)
            m_helper->write(piece);
        // The first request waits for the user at the authentication dialog, as long as that
        // takes; later ones are answered at once by a helper that works. The window keeps its
        // events meanwhile, as in every other wait of the program.
        std::optional<AuthenticationPending> pending;
        if (!m_authorised)
            pending.emplace();
        const std::int32_t start = clock().tickCount();
        while (!m_helper->canReadLine()) {
            if (m_helper->state() == QProcess::NotRunning)
                failEnded();
            if (m_authorised && clock().tickCount() - start > kReplyMilliseconds) {
                m_helper->kill();
                m_helper->waitForFinished(1000);
                failEnded();
            }
            clock().waitForEvents(50);
            m_helper->waitForReadyRead(0);
        }
        m_authorised = true;
        return m_helper->readLine().chopped(1);
    }

    void endSession() override {
        if (!m_helper)
            return;
        m_helper->closeWriteChannel();
        if (!m_helper->waitForFinished(2000)) {
            // pkexec runs as root: this user cannot end it, and destroying the process object
            // would wait half a minute for it. It is let go; the helper reads the end of its
            // input when this program has ended.
            m_helper->kill();
            (void)m_helper.release();
            return;
        }
        m_helper.reset();
    }

private:
    void start() {
        const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty())
            throw ElevationRefused();
        m_helper = std::make_unique<QProcess>();
        m_helper->setProgram(pkexec);
        m_helper->setArguments({hostsHelperProgram()});
        // pkexec's error output still reaches ours; its last part tells why it ended.
        m_helper->setProcessChannelMode(QProcess::SeparateChannels);
        m_errorTail.clear();
        QObject::connect(m_helper.get(), &QProcess::readyReadStandardError, m_helper.get(),
                         [this] { keepErrorOutput(); });
        m_authorised = false;
        m_helper->start();
        if (!m_helper->waitForStarted(5000))
            throw ElevationRefused();
    }

    void keepErrorOutput() {
        const QByteArray chunk = m_helper->readAllStandardError();
        std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
        m_errorTail = (m_errorTail + chunk).right(kErrorTailBytes);
    }

    [[noreturn]] void failEnded() {
        keepErrorOutput();
        const int status =
            m_helper->exitStatus() == QProcess::NormalExit ? m_helper->exitCode() : -1;
        const bool refused =
            !m_authorised && (status == kPkexecDismissed || status == kPkexecNotAuthorised);
        const bool noAgent =
            refused && status == kPkexecNotAuthorised && m_errorTail.contains(kNoAgentText);
        m_helper.reset();
        if (noAgent)
            throw ElevationRefused(ElevationRefused::noAgentMessage());
        if (refused)
            throw ElevationRefused();
        throw RuntimeError(err::DeviceIOError,
                           QStringLiteral("The helper that writes the hosts file ended "
                                          "unexpectedly; nothing more was written."));
    }

    std::unique_ptr<QProcess> m_helper;
    bool m_authorised = false;
    QByteArray m_errorTail;
};

} // namespace

ElevationRefused::ElevationRefused() : ElevationRefused(message()) {}

ElevationRefused::ElevationRefused(const QString& message)
    : RuntimeError(err::PermissionDenied, message) {}

QString ElevationRefused::message() {
    return QStringLiteral("Fleetpath needs administrator rights to change the hosts file. The "
                          "authentication was cancelled or refused, so nothing was written.");
}

// Short enough for the three lines of the program's message dialog.
QString ElevationRefused::noAgentMessage() {
    return QStringLiteral("Fleetpath could not ask for the administrator password: no polkit "
                          "authentication agent is running. Nothing was written.");
}

template <> IElevation& backendInstance<IElevation>() {
    static PkexecElevation elevation;
    return elevation;
}

} // namespace fp::platform
