#pragma once

#include "import/ImportRun.h"
#include "import/SiteSink.h"
#include "run/BusyState.h"
#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"
#include "update/UpdateRun.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class frmMain;
} // namespace Ui

namespace fp::ui {

class KeyPreview;
class SiteListPresentation;

// The main window: six tabs over the sites in the hosts file. The handlers carry the names
// of the events they answer; each follows the procedure convention. The work of the adding,
// editing, import and update handlers lives in window-free runs (sites/, preset/, import/,
// update/) that see the window through a view derived from run::RunView; the handlers build
// the run and do the window's part around it.
class frmMain final : public QWidget {
    Q_OBJECT
public:
    // Tabs as the tab strip numbers them, from 1.
    enum Tab : int {
        SingleUrl = 1,
        Bookmarks = 2,
        EditUrls = 3,
        About = 4,
        HelpFile = 5,
        Update = 6
    };

    // `commandLine` is the whole command line; `startupUrl` the site it names, if any.
    frmMain(QString commandLine, QString startupUrl, QWidget* parent = nullptr);
    ~frmMain() override;

    // Runs the load: caption, restore, first-run hint, the offer to mend an interrupted write
    // of the hosts file, hosts file, count, columns, leftovers, and the site named on the
    // command line. Call once, before the window is shown.
    void Form_Load();

    sites::HostsStore& store() { return m_store; }
    // The caption when no run reports progress in it.
    static QString standardCaption();
    QString windowsDirectory() const { return m_windowsDirectory; }
    // The tab in front, from 1.
    int selectedTab() const;
    // Selects a tab from code; the tab strip's click handling runs as for a click.
    void selectTab(int tab);

    // Handlers.
    void Form_Activate();
    void Form_Unload();
    void TabStrip1_Click();
    void imgTell_Click();
    void cmdSingleOK_Click();
    void txtURL_Click();
    void txtComment_Click();
    void SelectAllText(QLineEdit* control);
    void cmdDelete_Click();
    void cmdClear_Click();
    void cmdSave_Click();
    void Restore();
    void cmdSE_Click();
    void cmdSupported_Click();
    void cmdBookmarksGO_Click();
    void Form_KeyDown(int keyCode, int shift);
    void InitLights();
    // The Update tab.
    void cmdCheckForUpdate_Click();
    void cmdGetUpdateFull_Click();
    void cmdGetUpdatePatch_Click();
    void Inet1_StateChanged(std::int16_t state);
    void GetState(std::int16_t state);
    // The update tab's transfer, which tests steer (its time-out, a cancel from outside).
    platform::ITransfer& inet() { return *Inet1; }

    // The tell-a-friend page that the "About" tab's picture opens.
    static QString tellAFriendUrl();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The views the runs see, in MainWindowViews.h.
    class ImportWindow;
    template <class View> class RunWindow;
    template <class View> class AddingWindow;
    class SingleSiteWindow;
    class PresetWindow;
    class SiteListWindow;
    class UpdateWindow;

    void connectControls();
    void moveAlongTabs(int step);
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp: the next or previous page, round the
    // strip, as a click on its tab would choose it.
    void connectTabKeys();
    void cycleTabs(int step);
    // A launch that failed is told with what it was to open, so that the user can open it.
    void tellLaunchFailed(const QString& problem, const QString& target);
    // The same for a launch whose opener gave up after it had been taken for a success.
    void tellLateLaunchFailure(const QString& target);
    // The caption says so while the system asks for the administrator's password.
    void showAuthenticationPending(bool asking);
    void setUpSiteList();
    void keepCurrentRowSelected();
    void showTotalSites(std::int32_t sites);
    void setListedSites(std::int32_t rows);
    void refillSiteList();
    // After an addition the list in view is refilled, so that it shows the new entries.
    void refillShownList();
    void showBusyState();
    void enableSave();
    std::optional<std::int32_t> selectedSiteRow() const;
    void showFirstRunHint();
    // The one way the window and its runs tell and ask: the program's message dialogs.
    void tell(const run::Message& message);
    run::Answer ask(const QString& question);
    // The bookmark import's state, made on first use.
    bookmarks::ImportRun& importRun();
    void connectUpdateTab();
    // Runs one step of the Update tab, unless the window is busy: a second press while a
    // transfer or another run is under way does nothing.
    void runUpdateStep(void (update::UpdateRun::*step)());
    void showUpdateHourglass(bool shown);

    std::unique_ptr<::Ui::frmMain> m_ui;
    QString m_commandLine;
    QString m_startupUrl;
    QString m_windowsDirectory;
    sites::HostsStore m_store;
    sites::SiteListModel m_sites;
    run::BusyState m_busy;
    // The bookmark import: its sink writes through the store above.
    bookmarks::HostsSiteSink m_importSink{m_store};
    std::unique_ptr<ImportWindow> m_importView;
    std::unique_ptr<bookmarks::ImportRun> m_import;
    SiteListPresentation* m_presentation = nullptr;
    KeyPreview* m_keyPreview = nullptr;
    std::int16_t m_lastTab = 1;
    bool m_saveEnabled = false; // "Save List", from the first edit or confirmed deletion on
    bool m_unloaded = false;
    bool m_askingPassword = false;
    // The Update tab: its transfer, its fields and whether it shows the hourglass.
    std::unique_ptr<platform::ITransfer> Inet1 = platform::makeTransfer();
    update::UpdateFields m_updateFields;
    bool m_updateHourglass = false;
};

} // namespace fp::ui
