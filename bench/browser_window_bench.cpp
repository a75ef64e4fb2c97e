// The Bookmarks tab's run over a large browser store, in the main window: the longest the
// window's event loop went without running (a timer ticks every 5 ms) from the press of GO
// until the store has been read and its bookmarks collected (the first progress caption). The
// goal is no stall over 50 ms. The stores are a 60 MB Chromium document and a places database
// of as many bookmarks, whose sites end in a domain that is not supported: nothing is looked
// up, and the run's processing of the candidates afterwards (timed as the run) stays local.
#include "BenchSupport.h"
#include "modules/ModRegistry.h"
#include "platform/Registry.h"
#include "support/BrowserProfiles.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kBookmarks = 300'000;
// Not among the supported domain endings, so no candidate is looked up.
const QByteArray kLocalDomain = ".example";

// The program's sandbox with a browser of each kind whose store holds kBookmarks bookmarks.
class Sandbox : public fp::bench::Sandbox {
public:
    Sandbox() {
        write("127.0.0.1 localhost\n");
        fp::ModRegistry::RegistrySetKeyValue(
            fp::platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
            QStringLiteral("First Run"), QStringLiteral("No"), fp::platform::REG_BINARY);
        const QString home = path() + QStringLiteral("/home");
        fp::test::makeChromiumProfile(home, QStringLiteral(".config/chromium"),
                                      QStringLiteral("Default"),
                                      fp::test::chromiumDocument(kBookmarks, kLocalDomain));
        const QString firefox = home + QStringLiteral("/.mozilla/firefox");
        fp::test::writeWithFolders(firefox + QStringLiteral("/profiles.ini"),
                                   fp::test::kProfilesIni);
        const QString places =
            firefox + QStringLiteral("/Profiles/wxyz5678.default-release/places.sqlite");
        QDir().mkpath(QFileInfo(places).absolutePath());
        fp::test::makeLargePlacesDatabase(places, kBookmarks, kLocalDomain);
    }
};

void BM_ReadALargeStoreInTheWindow(benchmark::State& state, const char* option) {
    static Sandbox sandbox;
    qint64 longestGap = 0;
    qint64 readMilliseconds = 0;
    for (auto _ : state) {
        // A window of its own each time: the first run after the program starts.
        fp::ui::frmMain window{QString(), QString()};
        window.Form_Load();
        window.show();
        window.selectTab(fp::ui::frmMain::Bookmarks);
        window.findChild<QRadioButton*>(QLatin1String(option))->click();
        QElapsedTimer sinceTick;
        QElapsedTimer sincePress;
        bool measuring = true;
        // The first progress caption: the store is read and its bookmarks collected.
        const QMetaObject::Connection counted =
            QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
                if (!measuring || !title.contains(QLatin1Char('%')))
                    return;
                longestGap = std::max(longestGap, sinceTick.elapsed());
                readMilliseconds = sincePress.elapsed();
                measuring = false;
            });
        QTimer ticker;
        ticker.setInterval(5);
        // Ticks through the run; closes its closing message unanswered.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (measuring)
                longestGap = std::max(longestGap, sinceTick.restart());
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(0);
        });
        sinceTick.start();
        sincePress.start();
        ticker.start();
        window.cmdBookmarksGO_Click();
        ticker.stop();
        QObject::disconnect(counted);
    }
    state.counters["event_loop_gap_max_ms"] = static_cast<double>(longestGap);
    state.counters["read_and_collected_ms"] = static_cast<double>(readMilliseconds);
}
BENCHMARK_CAPTURE(BM_ReadALargeStoreInTheWindow, chromium_60MB, "optChromium")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_ReadALargeStoreInTheWindow, firefox_places, "optNetscape")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
