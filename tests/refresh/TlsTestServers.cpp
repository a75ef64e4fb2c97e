/*
 * Test fixtures for TLS checks: a certificate authority made with OpenSSL per test, certificates
 * it issues into PEM files, a multi-threaded TLS server that counts completed handshakes, and a
 * plain TCP listener that either holds or closes what it accepts. The authority is made first,
 * `issue` writes a certificate and key pair, and TlsServer then loads those files. Both servers
 * take their socket from `listenOn` and serve it from threads they join in their destructors.
 */
#include "refresh/TlsTestServers.h"

#include <QDir>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fp::test {

namespace {

// Validity offsets are in days; toDays 30 becomes 2,592,000 seconds.
constexpr long kSecondsPerDay = 24 * 60 * 60;

// Every OpenSSL or file failure here ends the test with this exception, including TlsServer's, so
// its message carries the same prefix.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("test certificates: ") + what);
}

// The context names issuer and subject so that values such as "hash" or "keyid:always" can be
// derived from them; X509_add_ext stores a copy, so the built extension is freed here.
void addExtension(X509* certificate, X509* issuer, int nid, const QByteArray& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension || !X509_add_ext(certificate, extension, -1))
        fail("cannot add an extension");
    X509_EXTENSION_free(extension);
}

// Version value 2 means X.509 v3; validity runs from `fromDays` to `toDays` days around now. The
// result is unsigned and has no issuer or extensions; the caller sets those, signs it and frees
// it.
X509* newCertificate(EVP_PKEY* key, const QString& commonName, long serial, int fromDays,
                     int toDays) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromDays * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toDays * kSecondsPerDay);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.toUtf8().data()),
                               -1, -1, 0);
    return certificate;
}

// `write` returns false on failure; the file is opened for writing, so an existing one is
// replaced.
template <class Write> void writePem(const QString& path, Write&& write) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file || !write(file))
        fail("cannot write a PEM file");
    std::fclose(file);
}

} // namespace

// Owns the authority's key and self-signed certificate and frees both when the authority goes.
struct TestAuthority::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~Keys() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// The authority is valid from a day ago for 30 days and takes serial 1, so issued certificates get
// 2, 3 and so on.
TestAuthority::TestAuthority(const QString& folder, const QString& name)
    : m_folder(folder), m_keys(std::make_unique<Keys>()) {
    m_keys->key = EVP_EC_gen("P-256");
    if (!m_keys->key)
        fail("cannot make a key");
    X509* ca =
        newCertificate(m_keys->key, name + QStringLiteral(" test authority"), m_serial++, -1, 30);
    m_keys->certificate = ca;
    // Self-signed: issuer and subject are the same name.
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The subject key identifier is what "keyid:always" in issued certificates refers to; all
    // extensions are added before signing, since the signature covers them.
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    if (!X509_sign(ca, m_keys->key, EVP_sha256()))
        fail("cannot sign the authority");
    m_caFile = QDir(folder).filePath(name + QStringLiteral("-ca.pem"));
    writePem(m_caFile, [ca](FILE* file) { return PEM_write_X509(file, ca) == 1; });
}

TestAuthority::~TestAuthority() = default;

// Each certificate gets a fresh key. The common name is the first DNS name (empty if the list is
// empty) and all names go into the alternative names as "DNS:a,DNS:b".
TestAuthority::Issued TestAuthority::issue(const QString& file, const QStringList& dnsNames,
                                           int fromDays, int toDays) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = newCertificate(key, dnsNames.value(0), m_serial++, fromDays, toDays);
    X509_set_issuer_name(certificate, X509_get_subject_name(m_keys->certificate));
    QStringList alternatives;
    for (const QString& name : dnsNames)
        alternatives.append(QStringLiteral("DNS:") + name);
    addExtension(certificate, m_keys->certificate, NID_basic_constraints, "CA:FALSE");
    addExtension(certificate, m_keys->certificate, NID_subject_alt_name,
                 alternatives.join(QLatin1Char(',')).toUtf8());
    addExtension(certificate, m_keys->certificate, NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(certificate, m_keys->key, EVP_sha256()))
        fail("cannot sign a certificate");
    // With file "host" this gives "host.pem" and "host-key.pem" in the authority's folder.
    Issued issued{QDir(m_folder).filePath(file + QStringLiteral(".pem")),
                  QDir(m_folder).filePath(file + QStringLiteral("-key.pem"))};
    writePem(issued.certificateFile,
             [certificate](FILE* out) { return PEM_write_X509(out, certificate) == 1; });
    // The key is written without a passphrase so the server can load it directly.
    writePem(issued.keyFile, [key](FILE* out) {
        return PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    // Only the paths are returned; the OpenSSL objects are freed once their files are written.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return issued;
}

// SO_REUSEADDR is set before bind; with port 0 the kernel picks one and getsockname reads it back
// into `port`.
int listenOn(const QString& address, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr);
    socklen_t length = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        throw std::runtime_error("cannot listen on " + address.toStdString() + ":" +
                                 std::to_string(port));
    port = ntohs(local.sin_port);
    return fd;
}

TlsServer::TlsServer(const QString& address, int port, const TestAuthority::Issued& certificate,
                     int threads) {
    // A client that hangs up first must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    m_context = context;
    if (!context ||
        SSL_CTX_use_certificate_file(context,
                                     QFile::encodeName(certificate.certificateFile).constData(),
                                     SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(certificate.keyFile).constData(),
                                    SSL_FILETYPE_PEM) != 1)
        fail("the TLS server cannot load its certificate");
    // Nothing is written after the handshake, to a client that may be gone.
    SSL_CTX_set_num_tickets(context, 0);
    m_port = port;
    m_listener = listenOn(address, m_port);
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { serve(); });
}

// The flag is set before the shutdown, so each thread whose accept fails sees it and leaves its
// loop; threads are joined before the listener and context they use are released.
TlsServer::~TlsServer() {
    m_stopping = true;
    // Wakes every accept() with an error.
    ::shutdown(m_listener, SHUT_RDWR);
    for (std::thread& thread : m_threads)
        thread.join();
    ::close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

void TlsServer::serve() {
    while (!m_stopping) {
        // After the destructor's shutdown this fails, and `continue` goes back to the flag check.
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Two-second send and receive limits keep a client that stalls mid-handshake from holding
        // a thread indefinitely.
        const timeval limit{2, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* tls = SSL_new(static_cast<SSL_CTX*>(m_context));
        SSL_set_fd(tls, connection);
        // Only completed handshakes are counted; the connection is closed straight afterwards
        // either way.
        if (SSL_accept(tls) == 1)
            ++m_handshakes;
        SSL_free(tls);
        ::close(connection);
    }
}

TcpListener::TcpListener(const QString& address, int port, Kind kind) : m_kind(kind) {
    m_port = port;
    m_listener = listenOn(address, m_port);
    // Writing to this eventfd is what wakes the serving thread's poll to end it.
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

TcpListener::~TcpListener() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    // Held connections are closed only after the join, once the serving thread no longer touches
    // `m_held`.
    m_thread.join();
    for (const int fd : m_held)
        ::close(fd);
    ::close(m_listener);
    ::close(m_stop);
}

void TcpListener::serve() {
    pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_stop, POLLIN, 0}};
    // A stop signal ends the loop even if a connection is waiting.
    while (::poll(watched, 2, -1) >= 0 && !(watched[1].revents & POLLIN)) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Counted for both kinds; Silent keeps the socket open so the client sees no data and no
        // close.
        ++m_accepted;
        if (m_kind == Kind::Silent)
            m_held.push_back(connection);
        else
            ::close(connection);
    }
}

} // namespace fp::test
