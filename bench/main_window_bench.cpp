// The main window with a large hosts file: loading and showing it and choosing "Edit URLS"
// with 150,000 lines; and, with 1,000,000 lines (68 MB), the program itself started afresh
// for every measurement: the time from its start to the rows of "Edit URLS" drawn, its
// resident memory then, and the peak memory of its start-up (the count) over an empty start.
//
// The started program runs on the platform the benchmark runs on (offscreen unless
// QT_QPA_PLATFORM says otherwise, e.g. QT_QPA_PLATFORM=xcb under Xvfb).
#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "modules/ModRegistry.h"
#include "ui/Startup.h"
#include "ui/frmMain.h"

#include "support/TestFiles.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTabBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using fp::bench::Sandbox;
using fp::bench::statusMegabytes;

constexpr int kLines = 150000;
constexpr int kMillionLines = 1000000;

// A sandbox whose first run is over, with a hosts file of `lines` of the program's entries.
Sandbox& sandboxWith(int lines) {
    static std::map<int, std::unique_ptr<Sandbox>> sandboxes;
    std::unique_ptr<Sandbox>& sandbox = sandboxes[lines];
    if (!sandbox) {
        sandbox = std::make_unique<Sandbox>();
        sandbox->write(lines == 0 ? QByteArray()
                                  : fp::test::largeHostsFile(lines, fp::test::LargeHosts::Entries));
        fp::ModRegistry::RegistrySetKeyValue(
            fp::platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
            QStringLiteral("First Run"), QStringLiteral("No"), fp::platform::REG_BINARY);
    }
    qputenv("FLEETPATH_ROOT", sandbox->path().toUtf8());
    return *sandbox;
}

void BM_LoadAndShowWindow(benchmark::State& state) {
    sandboxWith(kLines);
    for (auto _ : state) {
        fp::ui::frmMain window{QString(), QString()};
        window.Form_Load();
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.store().TotalSites());
    }
}
BENCHMARK(BM_LoadAndShowWindow)->Unit(benchmark::kMillisecond);

void BM_ChooseEditUrls(benchmark::State& state) {
    sandboxWith(kLines);
    fp::ui::frmMain window{QString(), QString()};
    window.Form_Load();
    window.show();
    for (auto _ : state) {
        window.selectTab(fp::ui::frmMain::SingleUrl);
        window.selectTab(fp::ui::frmMain::EditUrls);
        QCoreApplication::processEvents(); // the view lays out and paints its rows
    }
    state.counters["rows"] =
        window.findChild<QAbstractItemView*>(QStringLiteral("ListView1"))->model()->rowCount();
    state.counters["rss_mb"] = statusMegabytes("VmRSS");
}
BENCHMARK(BM_ChooseEditUrls)->Unit(benchmark::kMillisecond);

// ---- The program started afresh ------------------------------------------------------------

const char kStartToRows[] = "--start-to-rows";
const char kStartToWindow[] = "--start-to-window";

// What a started program reports when it has got where it was sent.
struct Report {
    qint64 monotonicNs = 0;
    double residentMb = 0;
    double peakMb = 0;
};

// Starts this program in one of the modes below and reads its report; the time runs from just
// before the start.
Report startProgram(const char* mode, double& seconds) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>(mode), nullptr};
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Report report;
    if (spawned == 0) {
        FILE* out = ::fdopen(pipeFds[0], "r");
        long long ns = 0;
        if (std::fscanf(out, "%lld %lf %lf", &ns, &report.residentMb, &report.peakMb) == 3)
            report.monotonicNs = ns;
        std::fclose(out);
        int status = 0;
        ::waitpid(child, &status, 0);
    } else {
        ::close(pipeFds[0]);
    }
    const qint64 startedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    seconds = static_cast<double>(report.monotonicNs - startedNs) / 1e9;
    return report;
}

void BM_StartToRowsDrawn1M(benchmark::State& state) {
    sandboxWith(kMillionLines);
    Report report;
    for (auto _ : state) {
        double seconds = 0;
        report = startProgram(kStartToRows, seconds);
        if (report.monotonicNs == 0) {
            state.SkipWithError("the started program did not report");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rss_mb"] = report.residentMb;
    state.counters["peak_mb"] = report.peakMb;
}
BENCHMARK(BM_StartToRowsDrawn1M)->Unit(benchmark::kMillisecond)->UseManualTime();

// The start-up's peak memory with 1,000,000 lines over its peak with an empty hosts file.
void BM_StartUpPeakOverEmpty1M(benchmark::State& state) {
    double over = 0;
    for (auto _ : state) {
        double seconds = 0;
        sandboxWith(0);
        const Report empty = startProgram(kStartToWindow, seconds);
        sandboxWith(kMillionLines);
        const Report large = startProgram(kStartToWindow, seconds);
        over = large.peakMb - empty.peakMb;
        state.SetIterationTime(seconds);
    }
    state.counters["peak_mb_over_empty"] = over;
}
BENCHMARK(BM_StartUpPeakOverEmpty1M)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- The started program ------------------------------------------------------------------

void report() {
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    std::printf("%lld %.1f %.1f\n", static_cast<long long>(now), statusMegabytes("VmRSS"),
                statusMegabytes("VmHWM"));
    std::fflush(stdout);
    std::_Exit(0);
}

// Watches the program the way a user at the screen would: once the main window shows, it
// chooses "Edit URLS" (or reports, in the window mode) and reports when the list's rows have
// been drawn.
class Watcher final : public QObject {
public:
    explicit Watcher(bool toRows) : m_toRows(toRows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Show && widget->objectName() == QLatin1String("frmMain") &&
            !m_shown) {
            m_shown = true;
            m_list = widget->findChild<QAbstractItemView*>(QStringLiteral("ListView1"));
            if (!m_toRows) {
                QTimer::singleShot(0, &report);
            } else if (auto* tabs = widget->findChild<QTabBar*>(QStringLiteral("TabStrip1"))) {
                QTimer::singleShot(0, tabs, [tabs] { tabs->setCurrentIndex(2); });
            }
        } else if (event->type() == QEvent::Paint && m_list && widget == m_list->viewport() &&
                   m_list->model()->rowCount() > 0) {
            // Reported once this paint is done.
            QTimer::singleShot(0, &report);
        }
        return false;
    }

private:
    bool m_toRows;
    bool m_shown = false;
    QAbstractItemView* m_list = nullptr;
};

bool g_toRows = false;

void watchTheStart() {
    qApp->installEventFilter(new Watcher(g_toRows));
}

int runWatched(char* program, bool toRows) {
    g_toRows = toRows;
    qAddPreRoutine(watchTheStart);
    char* argv[] = {program, nullptr};
    return fp::ui::runFleetpath(1, argv);
}

const fp::bench::StartedMode startToRows{kStartToRows,
                                         [](char* program) { return runWatched(program, true); }};
const fp::bench::StartedMode startToWindow{
    kStartToWindow, [](char* program) { return runWatched(program, false); }};

} // namespace
