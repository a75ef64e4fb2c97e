#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace fp::test {

// A stand-in name server on 127.0.0.1 (UDP, a free port) that misbehaves in one way, from a
// thread of its own: it keeps silent, answers with bytes that are no reply, answers every
// query with a server failure, or answers with a reply whose answer section is damaged.
class StubDnsServer {
public:
    enum class Behaviour { Silent, Garbage, ServerFailure, DamagedAnswer };

    explicit StubDnsServer(Behaviour behaviour);
    ~StubDnsServer();
    StubDnsServer(const StubDnsServer&) = delete;
    StubDnsServer& operator=(const StubDnsServer&) = delete;

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // The queries received so far (a retry counts again).
    int queries() const { return m_queries; }

private:
    void serve();
    void answer(const char* query, long size, const void* from, unsigned fromLength);

    Behaviour m_behaviour;
    int m_socket = -1;
    int m_stop = -1;
    int m_port = 0;
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

} // namespace fp::test
