#include "refresh/StubDnsServer.h"

#include <QByteArray>

#include <algorithm>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fp::test {

namespace {

constexpr int kHeaderSize = 12;

// The header and the one question of a query, without any further records (such as EDNS).
QByteArray headerAndQuestion(const char* query, long size) {
    long at = kHeaderSize;
    while (at < size && query[at] != 0)
        at += 1 + static_cast<unsigned char>(query[at]);
    at += 1 + 4; // the root label, the type and the class
    QByteArray kept(query, static_cast<qsizetype>(std::min(at, size)));
    for (int count = 6; count < kHeaderSize; ++count)
        kept[count] = 0; // no answers, authorities or additional records
    return kept;
}

} // namespace

StubDnsServer::StubDnsServer(Behaviour behaviour) : m_behaviour(behaviour) {
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || m_stop < 0 ||
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot open the stand-in name server's socket");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

StubDnsServer::~StubDnsServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    m_thread.join();
    ::close(m_socket);
    ::close(m_stop);
}

void StubDnsServer::serve() {
    pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_stop, POLLIN, 0}};
    char query[1500];
    while (::poll(watched, 2, -1) >= 0 && !(watched[1].revents & POLLIN)) {
        if (!(watched[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size = ::recvfrom(m_socket, query, sizeof query, 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < kHeaderSize)
            continue;
        ++m_queries;
        answer(query, size, &from, fromLength);
    }
}

// Replies are made from the query itself: its header (with the reply bit and a status set)
// and its question, which every resolver checks against what it asked.
void StubDnsServer::answer(const char* query, long size, const void* from, unsigned fromLength) {
    QByteArray reply = headerAndQuestion(query, size);
    switch (m_behaviour) {
    case Behaviour::Silent:
        return;
    case Behaviour::Garbage:
        reply = QByteArrayLiteral("\x13\x37 this is not a DNS reply at all");
        break;
    case Behaviour::ServerFailure:
        reply[2] = static_cast<char>(0x81); // a reply, recursion desired
        reply[3] = static_cast<char>(0x82); // recursion available, status 2: server failure
        break;
    case Behaviour::DamagedAnswer:
        reply[2] = static_cast<char>(0x81);
        reply[3] = static_cast<char>(0x80);
        reply[7] = 1; // one answer, which is cut short after a name that points nowhere
        reply.append(QByteArrayLiteral("\xc0\xff\x00\x01"));
        break;
    }
    ::sendto(m_socket, reply.constData(), static_cast<std::size_t>(reply.size()), 0,
             static_cast<const sockaddr*>(from), fromLength);
}

} // namespace fp::test
