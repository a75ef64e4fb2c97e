// Replacing a file's content safely, as the content doubles: by a rename next to its floor
// (write, fsync, rename), by a write in place under its journal (root only: the target is a
// bind mount in a mount namespace of this process), the privileged helper's streamed save
// with its peak memory, and the program's own memory while it has the helper save.
#include "BenchSupport.h"
#include "platform/Elevation.h"
#include "platform/Files.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace files = fp::platform::files;

constexpr qsizetype kMiB = 1024 * 1024;

// A hosts file of about `bytes` bytes: the machine's own line, then SiteEntry lines.
QByteArray contentOf(qsizetype bytes) {
    QByteArray content = "127.0.0.1 localhost\n";
    content.reserve(bytes + 64);
    for (int i = 0; content.size() < bytes; ++i)
        content += "10.0." + QByteArray::number(i / 256 % 256) + '.' + QByteArray::number(i % 256) +
                   "\tsite" + QByteArray::number(i) + ".example.com\t# - Ombrel Fleetpath\r\n";
    return content;
}

class Sandbox {
public:
    Sandbox() {
        QDir(m_dir.path()).mkpath(QStringLiteral("windows"));
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
        write(hosts(), "127.0.0.1 localhost\n");
    }
    QString hosts() const { return m_dir.path() + QStringLiteral("/windows/Hosts"); }
    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

void setBytes(benchmark::State& state, qsizetype bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["MiB"] = static_cast<double>(bytes) / kMiB;
}

// The floor: the content written to a new file, flushed and renamed over the target.
void BM_WriteFsyncRename(benchmark::State& state) {
    Sandbox sandbox;
    const QByteArray content = contentOf(state.range(0) * kMiB);
    const QByteArray temp = sandbox.path("temp").toUtf8();
    const QByteArray target = sandbox.hosts().toUtf8();
    for (auto _ : state) {
        std::FILE* file = std::fopen(temp.constData(), "wb");
        std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), file);
        std::fflush(file);
        ::fsync(::fileno(file));
        std::fclose(file);
        ::rename(temp.constData(), target.constData());
    }
    setBytes(state, content.size());
}
BENCHMARK(BM_WriteFsyncRename)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond);

void BM_ReplaceByRename(benchmark::State& state) {
    Sandbox sandbox;
    const QByteArray content = contentOf(state.range(0) * kMiB);
    for (auto _ : state)
        files::replaceContents(sandbox.hosts(), content);
    setBytes(state, content.size());
}
BENCHMARK(BM_ReplaceByRename)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond);

// Root only: the target is a mount point, so every replacement writes in place.
void BM_ReplaceInPlace(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("runs as root only (a bind mount in a mount namespace)");
        return;
    }
    Sandbox sandbox;
    Sandbox::write(sandbox.path("mounted"), "127.0.0.1 localhost\n");
    if (::mount(sandbox.path("mounted").toUtf8().constData(), sandbox.hosts().toUtf8().constData(),
                nullptr, MS_BIND, nullptr) != 0) {
        state.SkipWithError("cannot bind-mount a file here");
        return;
    }
    const QByteArray content = contentOf(state.range(0) * kMiB);
    for (auto _ : state)
        files::replaceContents(sandbox.hosts(), content);
    setBytes(state, content.size());
    ::umount(sandbox.hosts().toUtf8().constData());
}
BENCHMARK(BM_ReplaceInPlace)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond);

// The peak resident memory of a running process, in kB, as the kernel counts it.
long peakKilobytesOf(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The helper started on one save of empty lines (the worst case for a reader that makes rows,
// and for the look-out for the machine's own line, which the save keeps at its top), sent
// through its input as the program sends it; its peak memory is read once it has answered.
// From the second save on, the file it replaces is one of the same size.
void BM_HelperSaveOfEmptyLines(benchmark::State& state) {
    Sandbox sandbox;
    const qsizetype bytes = state.range(0) * kMiB;
    const QByteArray localhost = "127.0.0.1 localhost\n";
    const QByteArray content = QByteArray(bytes, '\n').replace(0, localhost.size(), localhost);
    // Every save names the content it replaces: the file holds the same content throughout.
    Sandbox::write(sandbox.hosts(), content);
    const QByteArrayList pieces = fp::sites::HostsRequest::encode(
        {fp::sites::HostsRequest::Operation::Save,
         content,
         {content.size(), fp::platform::ContentDigest::of(content)}});
    long peakKilobytes = 0;
    for (auto _ : state) {
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        ::posix_spawn_file_actions_addclose(&actions, input[1]);
        ::posix_spawn_file_actions_addclose(&actions, output[0]);
        char program[] = FLEETPATH_HOSTS_HELPER;
        char* argv[] = {program, nullptr};
        pid_t helper = 0;
        ::posix_spawn(&helper, program, &actions, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        bool sent = true;
        for (const QByteArray& piece : pieces)
            for (qsizetype done = 0; sent && done < piece.size();) {
                const ssize_t wrote =
                    ::write(input[1], piece.constData() + done,
                            size_t(std::min<qsizetype>(kMiB, piece.size() - done)));
                sent = wrote > 0;
                done += wrote;
            }
        char reply[64] = {};
        const bool answered = sent && ::read(output[0], reply, sizeof reply - 1) > 0;
        peakKilobytes = std::max(peakKilobytes, peakKilobytesOf(helper));
        ::close(input[1]);
        ::close(output[0]);
        ::waitpid(helper, nullptr, 0);
        if (!answered || std::strncmp(reply, "OK", 2) != 0) {
            state.SkipWithError("the helper did not save");
            return;
        }
    }
    setBytes(state, bytes);
    state.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024;
}
BENCHMARK(BM_HelperSaveOfEmptyLines)
    ->RangeMultiplier(2)
    ->Range(8, 64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Stands for the system's hosts file of another owner: every write goes to the real helper,
// through the program's own pkexec route with a stand-in for pkexec that starts the helper.
class HelperElevation final : public fp::platform::IElevation {
public:
    explicit HelperElevation(const QString& folder) : m_path(qgetenv("PATH")) {
        const QString pkexec = folder + QStringLiteral("/pkexec");
        Sandbox::write(pkexec, "#!/bin/sh\nexec '" FLEETPATH_HOSTS_HELPER "'\n");
        QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", folder.toUtf8() + ':' + m_path);
    }
    ~HelperElevation() override {
        endSession();
        qputenv("PATH", m_path);
    }
    bool needed(const QString&) override { return true; }
    QByteArray send(const QByteArrayList& request) override { return backend().send(request); }
    void endSession() override { backend().endSession(); }

private:
    static fp::platform::IElevation& backend() {
        return fp::platform::backendInstance<fp::platform::IElevation>();
    }
    QByteArray m_path;
};

// A save of the site list through the helper: the program's peak memory over its resident
// size before the save (the rows read from a file of that size, which they read again for the
// save), and the time until the helper has answered.
void BM_ProgramSaveThroughTheHelper(benchmark::State& state) {
    Sandbox sandbox;
    QDir().mkpath(sandbox.path("bin"));
    HelperElevation elevation(sandbox.path("bin"));
    const fp::platform::ScopedService<fp::platform::IElevation> installed(elevation);
    // Whole lines up to the size, which is also the most a save through the helper takes.
    QByteArray content = contentOf(state.range(0) * kMiB);
    content.truncate(content.lastIndexOf('\n', state.range(0) * kMiB - 1) + 1);
    Sandbox::write(sandbox.hosts(), content);
    double peakOverMegabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fp::sites::FileRows read = fp::sites::HostsFile::read();
        const double before = fp::bench::statusMegabytes("VmRSS");
        fp::bench::resetPeakMemory();
        state.ResumeTiming();
        try {
            fp::sites::HostsFile::save(read.rows, read.fingerprint);
        } catch (const fp::RuntimeError& failure) {
            state.SkipWithError(failure.description().toUtf8().constData());
            return;
        }
        peakOverMegabytes =
            std::max(peakOverMegabytes, fp::bench::statusMegabytes("VmHWM") - before);
    }
    setBytes(state, content.size());
    state.counters["peak_over_before_MB"] = peakOverMegabytes;
}
BENCHMARK(BM_ProgramSaveThroughTheHelper)
    ->RangeMultiplier(2)
    ->Range(16, 64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The write in place needs a mount namespace of its own; only root may make one here.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
