// How fast a host pinned by the program resolves through the system's resolver (getaddrinfo,
// which reads /etc/hosts from the top on every look-up): in a two-line hosts file, and in a
// block list of 150,000 lines where the program put the pin near the top; beside them the
// same pin at the end of the block list, where a plain append would put it.
//
// Where the pin sits matters only to a resolver that stops at the first match: glibc's files
// backend reads the whole file on every look-up, to gather every address of a name, when
// /etc/host.conf says "multi on" (Debian's default). The run says which applies; run it again
// with RESOLV_MULTI=off (read by glibc at the first look-up) to see the other.
//
// Each file is bound over /etc/hosts in a private mount namespace of this process, so the
// machine's own /etc/hosts is never touched; that needs root (run it with sudo). Without it the
// benchmarks are skipped with a message.
#include "BenchSupport.h"
#include "errors/CErrHandler.h"
#include "sites/HostsFile.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netdb.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using fp::bench::Sandbox;

constexpr int kBlockListLines = 150000;
const char kPinned[] = "pinned.fleetpath.test";

// Why /etc/hosts cannot be replaced here; empty when it can.
std::string g_noPrivateMounts;

void enterPrivateMounts() {
    if (::geteuid() != 0) {
        g_noPrivateMounts = "needs root for a private mount namespace";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        g_noPrivateMounts = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_noPrivateMounts = std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
}

QByteArray blockList(int lines) {
    QByteArray content("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n");
    content.reserve(lines * 32);
    for (int i = 0; i < lines; ++i)
        content += "0.0.0.0 ads" + QByteArray::number(i) + ".tracker.example\n";
    return content;
}

// A hosts file with the host pinned by the program, as it pins it.
class PinnedFile {
public:
    explicit PinnedFile(const QByteArray& content) {
        m_sandbox.write(content);
        fp::sites::HostsFile::append(QStringLiteral("192.0.2.77"), QString::fromLatin1(kPinned),
                                     QStringLiteral("bench"));
    }
    PinnedFile(const QByteArray& content, bool) { m_sandbox.write(content); }
    QString path() const { return m_sandbox.hosts(); }

private:
    Sandbox m_sandbox;
};

void resolveFrom(benchmark::State& state, const PinnedFile& file) {
    if (!g_noPrivateMounts.empty()) {
        state.SkipWithError(("skipped: " + g_noPrivateMounts).c_str());
        return;
    }
    if (::mount(file.path().toUtf8().constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        state.SkipWithError(
            (std::string("skipped: bind over /etc/hosts: ") + std::strerror(errno)).c_str());
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    for (auto _ : state) {
        addrinfo* found = nullptr;
        if (::getaddrinfo(kPinned, nullptr, &hints, &found) != 0) {
            state.SkipWithError("the pinned host did not resolve");
            break;
        }
        ::freeaddrinfo(found);
    }
    ::umount2("/etc/hosts", MNT_DETACH);
}

void BM_ResolvePinnedTwoLines(benchmark::State& state) {
    static const PinnedFile file("127.0.0.1\tlocalhost\n::1\tlocalhost\n");
    resolveFrom(state, file);
}
BENCHMARK(BM_ResolvePinnedTwoLines)->Unit(benchmark::kMicrosecond);

void BM_ResolvePinnedBlockList150k(benchmark::State& state) {
    static const PinnedFile file(blockList(kBlockListLines));
    resolveFrom(state, file);
}
BENCHMARK(BM_ResolvePinnedBlockList150k)->Unit(benchmark::kMicrosecond);

// The pin where a plain append puts it: after the 150,000 lines.
void BM_ResolveAppendedBlockList150k(benchmark::State& state) {
    static const PinnedFile file(blockList(kBlockListLines) + "192.0.2.77\t" + kPinned +
                                     "\t#bench - Ombrel Fleetpath\n",
                                 true);
    resolveFrom(state, file);
}
BENCHMARK(BM_ResolveAppendedBlockList150k)->Unit(benchmark::kMicrosecond);

// "on" or "off", and where it is set: how glibc's files backend treats several lines for one name.
std::string resolverMulti() {
    if (const char* multi = std::getenv("RESOLV_MULTI"))
        return std::string(multi) + " (RESOLV_MULTI)";
    std::ifstream conf("/etc/host.conf");
    std::string word;
    while (conf >> word)
        if (word == "multi" && conf >> word)
            return word + " (/etc/host.conf)";
    return "not set (glibc's default)";
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts: a namespace is entered by the whole process.
    enterPrivateMounts();
    QCoreApplication application(argc, argv);
    fp::ErrorHandlerLifetime errorHandler;
    if (!g_noPrivateMounts.empty())
        std::fprintf(stderr, "resolve benchmarks skipped: %s\n", g_noPrivateMounts.c_str());
    benchmark::AddCustomContext("resolver multi", resolverMulti());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
