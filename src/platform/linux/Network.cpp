/*
 * Resolves host names to IPv4 addresses and sends single ICMP echo requests for the network
 * backend. SystemNetwork, the instance backendInstance hands out, builds a fresh EchoExchange for
 * each echo call. The exchange opens a datagram ICMP socket, or a raw one when that is refused,
 * and sends one request with the caller's payload and TTL. It then polls until a matching reply or
 * ICMP error arrives or the timeout passes. Replies are matched by sequence number, and on raw
 * sockets also by identifier; socket errors map to statuses through errno.
 */
#include "platform/Network.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fp::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Internet checksum: bytes are summed as big-endian 16-bit words, and an odd last byte counts as
// the high byte of a zero-padded word. Carries are folded back in and the sum is complemented.
// Bytes 2 and 3 must be zero while summing. Example: words 0x0800 and 0x0001 sum to 0x0801, giving
// 0xf7fe.
std::uint16_t checksum(const std::uint8_t* data, size_t size) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    // Repeated because one fold can carry again: 0x1ffff folds to 0x10000, then to 0x0001.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Maps an errno from sendto or recv to an echo status; any code not listed becomes GeneralFailure.
std::uint32_t statusForErrno(int code) {
    switch (code) {
    case ENETUNREACH:
        return EchoResult::DestinationNetUnreachable;
    case EHOSTUNREACH:
        return EchoResult::DestinationHostUnreachable;
    case EINVAL:
    case EACCES: // a broadcast address
        return EchoResult::BadDestination;
    default:
        return EchoResult::GeneralFailure;
    }
}

// The status an ICMP error message stands for.
std::uint32_t statusForIcmpError(std::uint8_t type, std::uint8_t code) {
    // Time exceeded is decided by type alone; any other type reaching here is destination
    // unreachable, whose code picks the status, with unlisted codes falling to
    // DestinationHostUnreachable.
    if (type == ICMP_TIME_EXCEEDED)
        return EchoResult::TtlExpiredInTransit;
    switch (code) {
    case ICMP_NET_UNREACH:
        return EchoResult::DestinationNetUnreachable;
    case ICMP_PROT_UNREACH:
        return EchoResult::DestinationProtocolUnreachable;
    case ICMP_PORT_UNREACH:
        return EchoResult::DestinationPortUnreachable;
    default:
        return EchoResult::DestinationHostUnreachable;
    }
}

// Owns one descriptor and closes it on leaving scope, so each early return in run closes the
// socket; copying is removed so the descriptor is closed once.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// One echo over an ICMP socket: a datagram ("ping") socket where the system allows it,
// else a raw socket.
class EchoExchange {
public:
    // Only the first four bytes of the address are copied, in the order they are stored. The
    // identifier mixes the process id with this object's address, truncated to 16 bits, and is
    // compared only on raw sockets.
    EchoExchange(const Ipv4Address& address, const QByteArray& data, int ttl, int timeout)
        : m_data(data), m_ttl(ttl), m_timeout(timeout) {
        std::memcpy(&m_target.sin_addr, address.data(), 4);
        m_target.sin_family = AF_INET;
        m_identifier =
            static_cast<std::uint16_t>(::getpid() ^ reinterpret_cast<std::uintptr_t>(this));
    }

    EchoResult run() {
        // The datagram kind is tried first; m_raw records which kind is in use because replies on
        // a raw socket carry the IP header and need the identifier check.
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        m_raw = fd < 0;
        if (m_raw)
            fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0)
            return failure(EchoResult::GeneralFailure);
        Socket socket(fd);
        ::setsockopt(fd, IPPROTO_IP, IP_TTL, &m_ttl, sizeof m_ttl);
        const QByteArray request = buildRequest();
        // Taken just before sendto, this is both the start of the timeout and the base of the
        // round-trip time.
        const auto sent = Clock::now();
        if (::sendto(fd, request.constData(), static_cast<size_t>(request.size()), 0,
                     reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) < 0)
            return failure(statusForErrno(errno));
        return awaitReply(fd, sent);
    }

private:
    static EchoResult failure(std::uint32_t status) { return {false, status, 0}; }

    // Lays out the 8-byte echo header: type, code 0, checksum placeholder, big-endian identifier,
    // then sequence, of which only the low byte is written. The payload follows. The checksum
    // covers the whole packet while bytes 2 and 3 are still zero, then is stored big-endian.
    QByteArray buildRequest() const {
        QByteArray packet(8, '\0');
        packet[0] = static_cast<char>(ICMP_ECHO);
        packet[4] = static_cast<char>(m_identifier >> 8);
        packet[5] = static_cast<char>(m_identifier & 0xff);
        packet[7] = static_cast<char>(m_sequence);
        packet += m_data;
        const std::uint16_t sum =
            checksum(reinterpret_cast<const std::uint8_t*>(packet.constData()),
                     static_cast<size_t>(packet.size()));
        packet[2] = static_cast<char>(sum >> 8);
        packet[3] = static_cast<char>(sum & 0xff);
        return packet;
    }

    EchoResult awaitReply(int fd, Clock::time_point sent) {
        // The deadline is fixed once, so polls woken by EINTR or by unrelated packets only shorten
        // the remaining wait: a 1000 ms timeout with 300 ms already spent leaves 700 ms for the
        // next poll.
        const auto deadline = sent + std::chrono::milliseconds(m_timeout);
        // Holds an Ethernet-sized packet; recv drops the rest of a larger datagram.
        std::uint8_t buffer[1500];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The remaining time rounds down to whole milliseconds, so less than 1 ms left counts
            // as timed out.
            if (left.count() <= 0)
                return failure(EchoResult::TimedOut);
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return failure(ready == 0 ? EchoResult::TimedOut : EchoResult::GeneralFailure);
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return failure(statusForErrno(errno));
            }
            // A packet that answers something else is dropped, and the loop polls again with what
            // remains until the deadline.
            if (const auto status = match(buffer, static_cast<size_t>(got))) {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
                return {true, *status, static_cast<std::uint32_t>(elapsed.count())};
            }
        }
    }

    // The status of a packet that answers our request; nothing for any other packet.
    std::optional<std::uint32_t> match(const std::uint8_t* packet, size_t size) const {
        // The low nibble of the first IP byte gives the header length in 32-bit words: 0x45 gives
        // 5 words, 20 bytes, and the ICMP message starts after it.
        if (m_raw) {
            // A raw socket hands over the IP header as well.
            if (size < sizeof(ip))
                return std::nullopt;
            const size_t headerLength = static_cast<size_t>(packet[0] & 0x0f) * 4;
            if (size < headerLength + 8)
                return std::nullopt;
            packet += headerLength;
            size -= headerLength;
        }
        if (size < 8)
            return std::nullopt;
        const std::uint8_t type = packet[0];
        if (type == ICMP_ECHOREPLY)
            return answersUs(packet) ? std::optional<std::uint32_t>(EchoResult::Success)
                                     : std::nullopt;
        // Errors are considered only on raw sockets. 8 + 20 + 8 is the error header, a minimal
        // quoted IP header and the quoted echo header. The quoted header's own length is checked
        // before its type and identifier are read.
        if ((type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED) && m_raw &&
            size >= 8 + 20 + 8) {
            // The error quotes the IP header and the first 8 bytes of our request.
            const std::uint8_t* quoted = packet + 8;
            const size_t quotedHeader = static_cast<size_t>(quoted[0] & 0x0f) * 4;
            if (size >= 8 + quotedHeader + 8 && quoted[quotedHeader] == ICMP_ECHO &&
                answersUs(quoted + quotedHeader))
                return statusForIcmpError(type, packet[1]);
        }
        return std::nullopt;
    }

    // A datagram socket's kernel sets the identifier itself and only hands over our replies.
    bool answersUs(const std::uint8_t* header) const {
        // Read big-endian from bytes 4 to 7 of an echo header, as buildRequest wrote them.
        const std::uint16_t identifier = static_cast<std::uint16_t>(header[4] << 8 | header[5]);
        const std::uint16_t sequence = static_cast<std::uint16_t>(header[6] << 8 | header[7]);
        return sequence == m_sequence && (!m_raw || identifier == m_identifier);
    }

    QByteArray m_data;
    int m_ttl;
    int m_timeout;
    sockaddr_in m_target{};
    std::uint16_t m_identifier = 0;
    std::uint16_t m_sequence = 1;
    bool m_raw = false;
};

class SystemNetwork final : public INetwork {
public:
    std::optional<Ipv4Address> resolveIpv4(const QString& host) override {
        // The name ends at its first NUL, as the resolver reads it.
        const QByteArray name = host.left(host.indexOf(QChar(0))).toUtf8();
        // Without a NUL, indexOf gives -1 and left keeps the whole string. A name that is empty or
        // begins with NUL is answered without asking the resolver.
        if (name.isEmpty())
            return std::nullopt;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        // One socket type keeps the resolver from listing the same address once per type; only the
        // first result is used.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* results = nullptr;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &results) != 0 || !results)
            return std::nullopt;
        Ipv4Address address{};
        const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
        // Copied out before freeaddrinfo releases the list it lives in.
        std::memcpy(address.data(), &first->sin_addr, 4);
        ::freeaddrinfo(results);
        return address;
    }

    EchoResult echo(const Ipv4Address& address, const QByteArray& data, int ttl,
                    int timeoutMilliseconds) override {
        return EchoExchange(address, data, ttl, timeoutMilliseconds).run();
    }
};

} // namespace

// One SystemNetwork per process, made on first call; it keeps no state, since each echo has its
// own exchange.
template <> INetwork& backendInstance<INetwork>() {
    static SystemNetwork network;
    return network;
}

} // namespace fp::platform
