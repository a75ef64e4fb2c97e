// The main window with a hosts file of 150,000 lines: loading and showing it, filling the
// "Edit URLS" list, and the memory the process holds afterwards.
#include "controls/Fonts.h"
#include "errors/CErrHandler.h"
#include "modules/ModRegistry.h"
#include "platform/gui/WidgetServices.h"
#include "ui/Pictures.h"
#include "ui/frmMain.h"

#include "support/TestFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kLines = 150000;

class Sandbox {
public:
    Sandbox() {
        for (const char* folder : {"windows", "program", "home", "registry"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
        const QByteArray content = fp::test::largeHostsFile(kLines, fp::test::LargeHosts::Entries);
        QFile file(m_dir.path() + QStringLiteral("/windows/Hosts"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        fp::ModRegistry::RegistrySetKeyValue(
            fp::platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
            QStringLiteral("First Run"), QStringLiteral("No"), fp::platform::REG_BINARY);
    }

private:
    QTemporaryDir m_dir;
};

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_LoadAndShowWindow(benchmark::State& state) {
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
    state.counters["rss_mb"] = residentMegabytes();
}
BENCHMARK(BM_ChooseEditUrls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    fp::ErrorHandlerLifetime errorHandler;
    QApplication application(argc, argv);
    fp::platform::WidgetServices services;
    fp::controls::installVerdanaSubstitute();
    fp::ui::initResources();
    Sandbox sandbox;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
