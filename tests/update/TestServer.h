#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fp::test {

// A real HTTP server on 127.0.0.1 (a free port) serving files by path from its own thread,
// or an https server with the certificate in tests/data/tls (for 127.0.0.1 and localhost,
// its own authority: see certificateAuthority()). Unknown paths get a 404 error page saying
// "File Not Found", as the update server does. Special replies: a path may hang (never answer
// until the server stops), break off after part of its declared length, send its body without
// a declared length, trickle it a byte at a time, or redirect elsewhere.
class TestServer {
public:
    enum class Security { Plain, Tls };

    explicit TestServer(Security security = Security::Plain)
        : m_server(makeServer(security)), m_scheme(security == Security::Tls ? "https" : "http") {
        m_server->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& reply) {
            serve(request, reply);
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // The socket listens from here on: connections wait in its backlog until served.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // A stop before the loop runs would be missed, and the loop would never end.
        while (!m_server->is_running())
            std::this_thread::yield();
    }
    ~TestServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server->stop();
        m_thread.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The certificate that an https server shows, which is its own authority.
    static QString certificateAuthority() {
        return QStringLiteral(FLEETPATH_TEST_DATA "/tls/localhost.crt");
    }

    QString base() const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(m_scheme)).arg(m_port);
    }
    QString url(const char* path) const { return base() + QLatin1String(path); }
    int port() const { return m_port; }

    void put(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_files[path] = {status, std::move(body)};
    }
    void hang(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_hanging[path] = true;
    }
    // Declares `declared` bytes, sends `sent` of them, then closes the connection.
    void breakOff(const std::string& path, std::size_t declared, std::size_t sent) {
        std::lock_guard lock(m_mutex);
        m_broken[path] = {declared, sent};
    }
    // Sends `size` bytes in chunks without declaring a length.
    void chunked(const std::string& path, std::size_t size) {
        std::lock_guard lock(m_mutex);
        m_chunked[path] = size;
    }
    // Sends `size` bytes, one at a time with a pause between them, without declaring a length.
    void trickle(const std::string& path, std::size_t size, std::chrono::milliseconds pause) {
        std::lock_guard lock(m_mutex);
        m_trickling[path] = {size, pause};
    }
    // Answers with "302 Found" and a Location.
    void redirect(const std::string& path, const QString& location) {
        std::lock_guard lock(m_mutex);
        m_redirects[path] = location.toStdString();
    }
    int requests() const { return m_requests; }

private:
    struct File {
        int status;
        std::string body;
    };
    struct Broken {
        std::size_t declared;
        std::size_t sent;
    };
    struct Trickle {
        std::size_t size;
        std::chrono::milliseconds pause;
    };

    static std::unique_ptr<httplib::Server> makeServer(Security security) {
        if (security == Security::Plain)
            return std::make_unique<httplib::Server>();
        return std::make_unique<httplib::SSLServer>(FLEETPATH_TEST_DATA "/tls/localhost.crt",
                                                    FLEETPATH_TEST_DATA "/tls/localhost.key");
    }

    void serve(const httplib::Request& request, httplib::Response& reply) {
        ++m_requests;
        std::unique_lock lock(m_mutex);
        if (m_hanging.count(request.path)) {
            m_released.wait(lock, [this] { return m_stopping; });
            return;
        }
        if (const auto broken = m_broken.find(request.path); broken != m_broken.end()) {
            const Broken b = broken->second;
            reply.set_content_provider(
                b.declared, "application/octet-stream",
                [b](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= b.sent)
                        return false; // closes the connection before the end
                    const std::string chunk(std::min(length, b.sent - offset), 'x');
                    sink.write(chunk.data(), chunk.size());
                    return true;
                });
            return;
        }
        if (const auto size = m_chunked.find(request.path); size != m_chunked.end()) {
            reply.set_chunked_content_provider(
                "application/octet-stream",
                [left = size->second](std::size_t, httplib::DataSink& sink) mutable {
                    const std::string chunk(std::min<std::size_t>(left, 16384), 'c');
                    left -= chunk.size();
                    if (!chunk.empty())
                        return sink.write(chunk.data(), chunk.size());
                    sink.done();
                    return true;
                });
            return;
        }
        if (const auto trickle = m_trickling.find(request.path); trickle != m_trickling.end()) {
            reply.set_chunked_content_provider(
                "application/octet-stream", [this, t = trickle->second, sent = std::size_t(0)](
                                                std::size_t, httplib::DataSink& sink) mutable {
                    if (sent == t.size) {
                        sink.done();
                        return true;
                    }
                    std::unique_lock wait(m_mutex);
                    if (sent > 0 &&
                        m_released.wait_for(wait, t.pause, [this] { return m_stopping; }))
                        return false;
                    ++sent;
                    return sink.write("t", 1);
                });
            return;
        }
        if (const auto location = m_redirects.find(request.path); location != m_redirects.end()) {
            reply.set_redirect(location->second);
            return;
        }
        const auto file = m_files.find(request.path);
        if (file == m_files.end()) {
            reply.status = 404;
            reply.set_content("<html><body><h1>File Not Found</h1></body></html>", "text/html");
            return;
        }
        reply.status = file->second.status;
        reply.set_content(file->second.body, "application/octet-stream");
    }

    std::unique_ptr<httplib::Server> m_server;
    const char* m_scheme;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::map<std::string, File> m_files;
    std::map<std::string, bool> m_hanging;
    std::map<std::string, Broken> m_broken;
    std::map<std::string, std::size_t> m_chunked;
    std::map<std::string, Trickle> m_trickling;
    std::map<std::string, std::string> m_redirects;
    std::atomic<int> m_requests{0};
};

} // namespace fp::test
