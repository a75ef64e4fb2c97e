/*
 * Runs dnsmasq for one test on a loopback port that is free for both UDP and TCP, with its
 * configuration, log and pid file in a temporary folder, and stops it on destruction. The
 * constructor finds the program and calls start() up to kAttempts times. start() returns false
 * only when the process ended at once, the one case worth retrying with a new port. m_why holds
 * the reason the server is not running; it is cleared once the log says dnsmasq started, and that
 * is what running() reports.
 */
#include "refresh/Dnsmasq.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fp::test {

namespace {

constexpr int kAttempts = 3; // a port taken by someone else between asking and binding
// How long start() keeps polling the log before giving up on a server that is still running.
constexpr auto kStartLimit = std::chrono::seconds(5);

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Binds a socket of the type to 127.0.0.1:port; the descriptor, or -1 with errno set.
int bound(int type, int port) {
    // SOCK_CLOEXEC keeps the descriptor from passing into any program later started by exec.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // close() may change errno, so the error from socket or bind is saved and restored for the
    // caller.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
    return -1;
}

// dnsmasq logs that it has started once its sockets are open.
bool logSaysStarted(const QString& log) {
    QFile file(log);
    // A log that is missing or unreadable counts as not started yet, so the caller keeps polling.
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("started");
}

QString currentUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    // Falls back to root when the effective user has no passwd entry.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

QString currentGroupName() {
    const group* entry = ::getgrgid(::getegid());
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QStringLiteral("root");
}

} // namespace

// Asks the kernel for a free UDP port, then binds TCP to the same number while the UDP socket
// still holds it. If TCP is taken there, the loop asks for another port. It returns 0 only if no
// UDP socket can be bound at all. Both sockets are closed before returning, so the port is free
// only at the time of asking.
int freeUdpAndTcpPort() {
    for (;;) {
        const int udp = bound(SOCK_DGRAM, 0);
        if (udp < 0)
            return 0;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length);
        const int port = ntohs(address.sin_port);
        // Bound while the UDP socket is still open, so that UDP port cannot be handed out again in
        // between.
        const int tcp = bound(SOCK_STREAM, port);
        ::close(udp);
        if (tcp >= 0) {
            ::close(tcp);
            return port;
        }
    }
}

Dnsmasq::Dnsmasq(const QStringList& lines) {
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("dnsmasq"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // m_why stays set, so running() is false and the test can skip.
    if (program.isEmpty()) {
        m_why = QStringLiteral("dnsmasq is not installed (Debian package dnsmasq-base)");
        return;
    }
    // A true from start() ends the attempts, on success and on final failure alike. Only an
    // immediate exit goes round again with a fresh port.
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (start(program, lines))
            return;
}

// Asks dnsmasq to end and kills it if it has not ended within two seconds, then waits again for
// the kill to take effect.
Dnsmasq::~Dnsmasq() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

bool Dnsmasq::start(const QString& program, const QStringList& lines) {
    // Each attempt takes a fresh port.
    m_port = freeUdpAndTcpPort();
    const QString configuration = m_folder.filePath(QStringLiteral("dnsmasq.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
        m_why = QStringLiteral("cannot write ") + configuration;
        // A write failure would not change with another port, so it returns true to stop the
        // retries.
        return true;
    }
    file.close();
    const QString log = m_folder.filePath(QStringLiteral("dnsmasq.log"));
    // A log left by an earlier attempt would already say "started", so it is removed before the
    // new process runs.
    QFile::remove(log);
    QStringList arguments{
        QStringLiteral("--keep-in-foreground"),
        QStringLiteral("--conf-file=") + configuration,
        QStringLiteral("--pid-file=") + m_folder.filePath(QStringLiteral("dnsmasq.pid")),
        QStringLiteral("--log-facility=") + log,
        QStringLiteral("--no-resolv"),
        QStringLiteral("--no-hosts"),
        QStringLiteral("--port=%1").arg(m_port),
        QStringLiteral("--listen-address=127.0.0.1"),
        QStringLiteral("--bind-interfaces"),
        QStringLiteral("--local=/test/"),
    };
    // As root dnsmasq would otherwise change to the user nobody, who may not write its log.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--user=") + currentUserName()
                  << QStringLiteral("--group=") + currentGroupName();
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    // Failing to start at all is final too.
    if (!m_process.waitForStarted(2000)) {
        m_why = QStringLiteral("dnsmasq did not start: ") + m_process.errorString();
        return true;
    }
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (logSaysStarted(log)) {
            m_why.clear();
            return true;
        }
        // The 5 ms wait for an exit also paces the log polling.
        if (m_process.waitForFinished(5)) {
            m_why = QStringLiteral("dnsmasq ended at once: ") +
                    QString::fromLocal8Bit(m_process.readAll()).trimmed();
            // Closed so that the same QProcess can be started again on the next attempt.
            m_process.close();
            return false; // perhaps the port was taken meanwhile: another try
        }
    }
    // The process may still be running; the destructor will end it.
    m_why = QStringLiteral("dnsmasq did not open its port in time");
    return true;
}

} // namespace fp::test
