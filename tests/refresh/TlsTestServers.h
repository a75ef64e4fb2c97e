#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace fp::test {

// A certificate authority made for one test (OpenSSL, EC P-256 keys), with its certificate
// written as a PEM file to trust, and the certificates it issues written beside it.
class TestAuthority {
public:
    struct Issued {
        QString certificateFile;
        QString keyFile;
    };

    // Writes "<name>-ca.pem" into the folder.
    TestAuthority(const QString& folder, const QString& name);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    QString caFile() const { return m_caFile; }

    // A certificate for the DNS names, valid from `fromDays` to `toDays` days from now (a
    // negative `toDays` gives an expired one), written as "<file>.pem" and "<file>-key.pem".
    Issued issue(const QString& file, const QStringList& dnsNames, int fromDays = -1,
                 int toDays = 30);

private:
    struct Keys;
    QString m_folder;
    QString m_caFile;
    std::unique_ptr<Keys> m_keys;
    long m_serial = 1;
};

// A TLS server on an address of 127.0.0.0/8 that completes handshakes with one certificate,
// on a few threads, and closes each connection once the handshake is done.
class TlsServer {
public:
    // Port 0: a free one.
    TlsServer(const QString& address, int port, const TestAuthority::Issued& certificate,
              int threads = 2);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int port() const { return m_port; }
    int handshakes() const { return m_handshakes; }

private:
    void serve();

    void* m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_handshakes{0};
    std::vector<std::thread> m_threads;
};

// A TCP port that accepts connections and then either keeps silent (holding them open until
// it goes) or closes them at once.
class TcpListener {
public:
    enum class Kind { Silent, CloseAtOnce };

    TcpListener(const QString& address, int port, Kind kind);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    void serve();

    Kind m_kind;
    int m_listener = -1;
    int m_stop = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::vector<int> m_held;
    std::thread m_thread;
};

// A listening socket on the address and port (0: a free one); its port is put in `port`.
int listenOn(const QString& address, int& port);

} // namespace fp::test
