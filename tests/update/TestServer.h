#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fp::test {

// A real HTTP server on 127.0.0.1 (a free port) serving files by path from its own thread.
// Unknown paths get a 404 error page saying "File Not Found", as the update server does.
// Special replies: a path may hang (never answer until the server stops) or break off after
// part of its declared length.
class TestServer {
public:
    TestServer() {
        m_server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& reply) {
            serve(request, reply);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The socket listens from here on: connections wait in its backlog until served.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop before the loop runs would be missed, and the loop would never end.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TestServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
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
        const auto file = m_files.find(request.path);
        if (file == m_files.end()) {
            reply.status = 404;
            reply.set_content("<html><body><h1>File Not Found</h1></body></html>", "text/html");
            return;
        }
        reply.status = file->second.status;
        reply.set_content(file->second.body, "application/octet-stream");
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::map<std::string, File> m_files;
    std::map<std::string, bool> m_hanging;
    std::map<std::string, Broken> m_broken;
    std::atomic<int> m_requests{0};
};

} // namespace fp::test
