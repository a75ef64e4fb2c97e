#pragma once

#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;

namespace Ui {
class frmMain;
} // namespace Ui

namespace fp::ui {

class SiteListPresentation;

// The main window: six tabs over the sites in the hosts file. The handlers carry the names
// of the events they answer; each follows the procedure convention.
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

    // Runs the load: caption, restore, first-run hint, hosts file, count, columns, leftovers,
    // and the site named on the command line. Call once, before the window is shown.
    void Form_Load();

    sites::HostsStore& store() { return m_store; }
    sites::SiteListModel& siteList() { return m_sites; }
    std::int16_t lastTab() const { return m_lastTab; }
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

    // The tell-a-friend page that the "About" tab's picture opens.
    static QString tellAFriendUrl();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class AddingInProgress;

    void connectControls();
    void setUpSiteList();
    void showTotalSites(std::int32_t sites);
    void setListedSites(std::int32_t rows);
    void refillSiteList();
    void deleteUpdateLeftovers();
    void showFirstRunHint();
    void ShowMessage(const QString& text, bool centred = false);
    int Ask(const QString& question);
    bool keyPreview(QObject* watched, QEvent* event);

    std::unique_ptr<::Ui::frmMain> m_ui;
    QString m_commandLine;
    QString m_startupUrl;
    QString m_windowsDirectory;
    sites::HostsStore m_store;
    sites::SiteListModel m_sites;
    SiteListPresentation* m_presentation = nullptr;
    std::int16_t m_lastTab = 1;
    bool m_adding = false; // a single addition or the preset runs
    struct PreviewedKey {
        const void* event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        bool operator==(const PreviewedKey&) const = default;
    };
    PreviewedKey m_previewedKey;
    bool m_unloaded = false;
};

} // namespace fp::ui
