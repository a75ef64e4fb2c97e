#pragma once

#include "modules/ModRegistry.h"
#include "sites/HostsStore.h"
#include "support/ModalDialog.h"
#include "support/ProgramFixture.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedNetwork.h"
#include "ui/frmMain.h"

#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <functional>

#include <memory>

namespace fp::test {

// A sandbox in which the main window has run before (no first-run hint), a scripted network,
// and the window itself, loaded on demand.
class MainWindowFixture : public ProgramFixture {
protected:
    ScriptedNetwork network;
    RecordingLauncher launcher;
    std::unique_ptr<ui::frmMain> window;

    MainWindowFixture() { markFirstRunDone(); }

    static void markFirstRunDone() {
        ModRegistry::RegistrySetKeyValue(
            platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
            QStringLiteral("First Run"), QStringLiteral("No"), platform::REG_BINARY);
    }

    QString hostsPath() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    void writeHosts(const QByteArray& content) const { SandboxRoot::write(hostsPath(), content); }
    QByteArray hosts() const { return SandboxRoot::read(hostsPath()); }

    ui::frmMain& load(const QString& commandLine = {}, const QString& startupUrl = {}) {
        window = std::make_unique<ui::frmMain>(commandLine, startupUrl);
        window->Form_Load();
        return *window;
    }
    ui::frmMain& show(const QString& commandLine = {}) {
        load(commandLine);
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();
        return *window;
    }

    template <class T = QWidget> T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString caption(const char* label) const {
        return labelText(window.get(), QLatin1String(label));
    }
    QLineEdit* txtURL() const { return child<QLineEdit>("txtURL"); }
    QLineEdit* txtComment() const { return child<QLineEdit>("txtComment"); }
    QTableView* listView() const { return child<QTableView>("ListView1"); }
    QTabBar* tabs() const { return child<QTabBar>("TabStrip1"); }

    // The rows the site list shows.
    int listedRows() const { return listView()->model()->rowCount(); }
    // A run holds the window: the list's buttons wait meanwhile.
    bool windowBusy() const { return !child("cmdClear")->isEnabled(); }

    // Runs an import of two favorites from the Bookmarks tab and calls `whileCounting` once,
    // from the event loop, while the caption carries the import's "%". The test answers the
    // dialogs, the import's closing message last. False when the caption never carried it.
    bool importTwoFavorites(const std::function<void()>& whileCounting) {
        EXPECT_TRUE(QDir().mkpath(sandbox.home() + QStringLiteral("/Favorites")));
        for (const char* name : {"alpha", "beta"}) {
            SandboxRoot::write(
                sandbox.home() + QStringLiteral("/Favorites/%1.url").arg(QLatin1String(name)),
                "[InternetShortcut]\r\nURL=http://" + QByteArray(name) + ".com/\r\n");
            network.addresses.insert(QString::fromLatin1(name) + QStringLiteral(".com"),
                                     {192, 0, 2, 1});
        }
        window->selectTab(ui::frmMain::Bookmarks);
        bool called = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!window->windowTitle().contains(QLatin1Char('%')))
                return;
            user.stop();
            called = true;
            whileCounting();
        });
        user.start(0);
        window->cmdBookmarksGO_Click();
        return called;
    }

    void selectRow(int row) const {
        listView()->setCurrentIndex(listView()->model()->index(row, 0));
    }
};

} // namespace fp::test
