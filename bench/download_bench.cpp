// Downloads from a server on 127.0.0.1: the update download (streamed into its temporary file,
// flushed and renamed) next to the curl command line fetching the same file, and the memory
// the download needs at two file sizes. The served bytes are made as they are sent, so the
// server holds none of them and the process's peak memory shows what the download keeps.
#include "platform/Transfer.h"
#include "update/Download.h"
#include "update/UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Serves /file/N: N bytes of a repeating pattern, sent in pieces.
class PatternServer {
public:
    PatternServer() {
        m_server.Get(R"(/file/(\d+))",
                     [](const httplib::Request& request, httplib::Response& reply) {
                         const std::size_t size = std::stoull(request.matches[1]);
                         reply.set_content_provider(
                             size, "application/octet-stream",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 static const std::string piece = pattern();
                                 const std::size_t start = offset % 256;
                                 const std::size_t count = std::min(length, piece.size() - start);
                                 return sink.write(piece.data() + start, count);
                             });
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~PatternServer() {
        m_server.stop();
        m_thread.join();
    }

    QString url(qint64 size) const {
        return QStringLiteral("http://127.0.0.1:%1/file/%2").arg(m_port).arg(size);
    }

private:
    static std::string pattern() {
        std::string piece(256 * 1024 + 256, '\0');
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>(i % 256);
        return piece;
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

PatternServer& server() {
    static PatternServer instance;
    return instance;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString target() {
    return folder().path() + QStringLiteral("/FPTSetup.exe");
}

// The resident memory of this process in kB: now, or its peak since the last reset.
long residentKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Starts a new peak: the kernel's high-water mark goes back to the present size.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

constexpr qint64 kMegabyte = 1024 * 1024;

void updateDownload(benchmark::State& state) {
    const qint64 size = state.range(0) * kMegabyte;
    const QString url = server().url(size);
    auto transfer = fp::platform::makeTransfer();
    long growth = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = residentKilobytes("VmRSS:");
        fp::update::PendingDownload download(*transfer, url, target(), fp::update::kSetupLimits);
        download.commit();
        growth = std::max(growth, residentKilobytes("VmHWM:") - before);
        if (download.size() != size)
            state.SkipWithError("the download is not whole");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_growth_kB"] = static_cast<double>(growth);
}
BENCHMARK(updateDownload)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: `curl -o` on the same file from the same server.
void curlCommandLine(benchmark::State& state) {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("the curl command line tool is not installed");
        return;
    }
    const qint64 size = state.range(0) * kMegabyte;
    const QStringList arguments{QStringLiteral("-s"), QStringLiteral("-o"), target(),
                                server().url(size)};
    for (auto _ : state) {
        if (QProcess::execute(curl, arguments) != 0)
            state.SkipWithError("curl failed");
        // Flushed like the update download, so both pay for the disk.
        QFile file(target());
        file.open(QIODevice::ReadWrite);
        ::fsync(file.handle());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(curlCommandLine)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
