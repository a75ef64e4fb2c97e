// "Refresh all pinned sites" in the main window, a thousand pins against dnsmasq and a TLS server
// on this machine, with the real resolver and probe: the longest the window's event loop went
// without running (a timer ticks every 5 ms) from the menu's choice until the result dialog
// opens. The goal is no stall over 50 ms.
#include "RefreshFixture.h"
#include "modules/ModRegistry.h"
#include "platform/RefreshSettings.h"
#include "platform/Registry.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kPins = 1000;

void setRefreshSetting(const char* name, const QString& value) {
    using namespace fp::platform;
    RegHandle key = 0;
    registry().createKey(HKEY_LOCAL_MACHINE, QLatin1String(kRefreshSettingsKey), KEY_ALL_ACCESS,
                         key);
    registry().setValue(key, QLatin1String(name), REG_SZ, value.toUtf8() + '\0');
    registry().closeKey(key);
}

// A sandbox whose hosts file pins the fixture's first thousand sites, and whose refresh asks the
// fixture's servers.
class Sandbox {
public:
    explicit Sandbox(const fp::bench::Fixture& fixture) {
        for (const char* folder : {"windows", "program", "home", "registry"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
        QByteArray content = "127.0.0.1 localhost\n";
        for (const fp::sites::Pin& pin : fixture.pins.first(kPins))
            content += QStringLiteral("%1.%2.%3.%4\t%5\t#Un-named - Ombrel Fleetpath\r\n")
                           .arg(pin.address[0])
                           .arg(pin.address[1])
                           .arg(pin.address[2])
                           .arg(pin.address[3])
                           .arg(pin.host)
                           .toUtf8();
        QFile file(m_dir.path() + QStringLiteral("/windows/Hosts"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        fp::ModRegistry::RegistrySetKeyValue(
            fp::platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
            QStringLiteral("First Run"), QStringLiteral("No"), fp::platform::REG_BINARY);
        const auto resolver = fixture.resolverOptions();
        const auto probe = fixture.probeOptions();
        setRefreshSetting("DNS Server", resolver.servers);
        setRefreshSetting("CA File", probe.caFile);
        setRefreshSetting("HTTPS Port", QString::number(probe.httpsPort));
        setRefreshSetting("HTTP Port", QString::number(probe.httpPort));
    }

private:
    QTemporaryDir m_dir;
};

fp::bench::Fixture& fixture() {
    static fp::bench::Fixture instance;
    return instance;
}

void BM_RefreshAllInTheWindow(benchmark::State& state) {
    fp::bench::Fixture& f = fixture();
    if (!f.dns.running()) {
        state.SkipWithError(f.dns.whyNotRunning().toUtf8().constData());
        return;
    }
    static Sandbox sandbox(f);
    fp::ui::frmMain window{QString(), QString()};
    window.Form_Load();
    window.show();
    window.selectTab(fp::ui::frmMain::EditUrls);
    qint64 longestGap = 0;
    int changes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        bool measuring = true;
        QTimer ticker;
        ticker.setInterval(5);
        // Ticks until the result dialog opens, which the tick then closes unanswered: nothing
        // is written, and the next iteration finds the same pins. Once the run has let the
        // window go, the iteration ends.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (measuring)
                longestGap = std::max(longestGap, sinceTick.restart());
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                measuring = false;
                if (QObject* list = dialog->findChild<QObject*>(QStringLiteral("lstChanges")))
                    changes = list->property("topLevelItemCount").toInt();
                dialog->done(0);
            } else if (!measuring && !window.windowTitle().contains(QLatin1Char('%'))) {
                loop.quit();
            }
        });
        sinceTick.start();
        ticker.start();
        window.mnuRefreshAll_Click();
        loop.exec();
    }
    state.counters["event_loop_gap_max_ms"] = static_cast<double>(longestGap);
    state.counters["changes_shown"] = changes;
}
BENCHMARK(BM_RefreshAllInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
