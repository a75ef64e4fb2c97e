#include "ui/frmMain.h"

#include "AppIdentity.h"
#include "errors/Procedure.h"
#include "import/ImportView.h"
#include "modules/CShellExecute.h"
#include "modules/ModRegistry.h"
#include "modules/modShellFileDisk.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "preset/PresetRun.h"
#include "sites/HostsFile.h"
#include "sites/Pause.h"
#include "sites/SingleSiteAddition.h"
#include "sites/SiteListEditor.h"
#include "ui/KeyPreview.h"
#include "ui/QuestionAnswer.h"
#include "ui/SiteListPresentation.h"
#include "ui/frmDone.h"
#include "ui/frmHint.h"
#include "ui/frmInfo.h"
#include "ui/frmNews.h"
#include "ui/frmQuestion.h"
#include "ui/frmSEDone.h"
#include "ui/frmSupported.h"
#include "ui_frmMain.h"
#include "update/StageLights.h"
#include "update/UpdateFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace fp::ui {

namespace {

namespace files = platform::files;

// A row of the site list: the small site picture or a line of text, and a margin.
constexpr int kRowPictureHeight = 16;
constexpr int kRowMargin = 4;

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 46;
constexpr int kKeyBackspace = 8;

const char* const kFirstRunKey = "Software\\Ombrel\\Fleetpath";

struct TabText {
    const char* caption;
    const char* tooltip;
};

constexpr TabText kTabs[] = {
    {"Single URL", "Add individual sites."},
    {"Bookmarks", "Process all of your bookmarked sites."},
    {"Edit URLS", "Clean up sites."},
    {"About", "Contact information."},
    {"Help File", "Opens the help file for more detailed information."},
    {"Update", "Check for update."},
};

} // namespace

// The Bookmarks tab as the import run sees it. The progress caption goes through the window's
// busy state, which the run holds, so the caption's "%" lasts exactly as long as the run
// counts. A window closed during a run stops it before its next bookmark.
class frmMain::ImportWindow final : public bookmarks::IImportView {
public:
    explicit ImportWindow(frmMain& window) : m_window(window) {}

    void showAdding(const QString& text) override {
        stopIfClosed();
        ui().lblAdding->setCaption(text);
    }
    void showTotalBookmarks(std::int32_t total) override {
        ui().lblTotalBMs->setCaption(QString::number(total) + QStringLiteral(" Total Bookmarks"));
    }
    void setProgressMax(std::int32_t maximum) override {
        ui().ProgressBar1->setMin(0);
        ui().ProgressBar1->setMax(maximum);
        ui().ProgressBar1->setMin(0);
    }
    void showProgress(std::int32_t value, const QString& caption) override {
        ui().ProgressBar1->setValue(value);
        if (m_window.m_busy.isBusy())
            m_window.m_busy.setProgressCaption(caption);
        stopIfClosed();
    }
    void processEvents() override {
        QCoreApplication::processEvents();
        stopIfClosed();
    }

private:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }
    void stopIfClosed() {
        if (m_window.m_unloaded && m_window.m_import && !m_window.m_import->CancelFlag())
            m_window.m_import->Abort();
    }

    frmMain& m_window;
};

// The window as the runs see it: messages through its dialogs, its one busy state, and
// whether it is still open.
template <class View> class frmMain::RunWindow : public View {
public:
    explicit RunWindow(frmMain& window) : m_window(window) {}

    sites::BusyState& busy() override { return m_window.m_busy; }
    void progress(const QString& status) override { m_window.m_ui->lblSE->setText(status); }
    void tell(const QString& message, sites::RunView::Alignment alignment) override {
        m_window.ShowMessage(message, alignment == sites::RunView::Alignment::Centred);
    }
    int ask(const QString& question) override { return m_window.Ask(question); }
    bool isOpen() const override { return !m_window.m_unloaded; }

protected:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }

    frmMain& m_window;
};

// The two adding runs share the "Working ..." label and the two adding buttons.
template <class View> class frmMain::AddingWindow : public RunWindow<View> {
public:
    using RunWindow<View>::RunWindow;

    void showWorking(bool shown) override { this->ui().lblWorking->setVisible(shown); }
    void enableAdding(bool enabled) override {
        this->ui().cmdSingleOK->setEnabled(enabled);
        this->ui().cmdSE->setEnabled(enabled);
    }
};

class frmMain::SingleSiteWindow final : public AddingWindow<sites::SingleSiteView> {
public:
    using AddingWindow::AddingWindow;

    QString url() const override { return ui().txtURL->text(); }
    void setUrl(const QString& url) override { ui().txtURL->setText(url); }
    QString comment() const override { return ui().txtComment->text(); }
    void setComment(const QString& comment) override { ui().txtComment->setText(comment); }
};

class frmMain::PresetWindow final : public AddingWindow<preset::PresetView> {
public:
    using AddingWindow::AddingWindow;

    void showExample(bool shown) override { ui().lblExample->setVisible(shown); }
    void loadResults() override { frmSEDone::Load(); }
    // Through Load each time: the user may have closed the dialog during a wait.
    void showResult(const QString& label) override { frmSEDone::Load().showResult(label); }
    void presentResults(const QStringList& labelsOfThisRun) override {
        frmSEDone& done = frmSEDone::Load();
        for (const QString& label : labelsOfThisRun)
            done.showResult(label);
        done.showModeless();
    }
};

class frmMain::SiteListWindow final : public RunWindow<sites::SiteListView> {
public:
    using RunWindow::RunWindow;

    void enableSave() override { m_window.enableSave(); }
};

// The Update tab as the update steps see it: its pictures and buttons, the hourglass and the
// dialogs. Once the window has closed, the dialogs are no longer shown.
class frmMain::UpdateWindow final : public update::IUpdateView {
public:
    explicit UpdateWindow(frmMain& window) : m_window(window) {}

    void setBusy(bool busy) override { m_window.showUpdateHourglass(busy); }
    void initLights() override { m_window.InitLights(); }
    void showDownloadStage() override {
        ui().imgArrow2->hide();
        ui().imgArrow3->show();
        ui().imgCheck3->hide();
    }
    void setCheckEnabled(bool enabled) override {
        ui().cmdCheckForUpdate->setEnabled(enabled);
        if (enabled)
            offerFocus(ui().cmdCheckForUpdate);
    }
    void setDownloadsEnabled(bool enabled) override {
        ui().cmdGetUpdatePatch->setEnabled(enabled);
        ui().cmdGetUpdateFull->setEnabled(enabled);
        if (enabled)
            offerFocus(ui().cmdGetUpdatePatch);
    }
    void showNews(const QString& caption, const QByteArray& news) override {
        if (!m_window.m_unloaded)
            frmNews::showNews(caption, news, &m_window);
    }
    void tell(Dialog dialog, const QString& text) override {
        if (m_window.m_unloaded)
            return;
        if (dialog == Dialog::Info)
            frmInfo::showMessage(text, &m_window);
        else
            frmDone::showMessage(text, MessageAlignment::AsDesigned, &m_window);
    }
    bool ask(const QString& question) override {
        return !m_window.m_unloaded && m_window.Ask(question) == answerYes;
    }
    // The window closes once the handler that asked has returned.
    void closeMainWindow() override { QTimer::singleShot(0, &m_window, &QWidget::close); }
    bool isOpen() const override { return !m_window.m_unloaded; }

private:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }

    // A disabled button hands the keyboard on to the tab strip: when the next step's button
    // comes on, the keyboard goes to it, unless it rests on another button of the tab.
    void offerFocus(QWidget* next) const {
        QWidget* page = ui().fraOptions->currentWidget();
        if (!page || !page->isAncestorOf(next))
            return;
        QWidget* focus = m_window.focusWidget();
        if (!focus || !focus->isEnabled() || !page->isAncestorOf(focus))
            next->setFocus();
    }

    frmMain& m_window;
};

frmMain::frmMain(QString commandLine, QString startupUrl, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<::Ui::frmMain>()),
      m_commandLine(std::move(commandLine)), m_startupUrl(std::move(startupUrl)) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    for (const TabText& tab : kTabs) {
        const int index = m_ui->TabStrip1->addTab(QString::fromLatin1(tab.caption));
        m_ui->TabStrip1->setTabToolTip(index, QString::fromLatin1(tab.tooltip));
    }
    m_ui->fraOptions->setCurrentIndex(0);
    showTotalSites(0);
    setUpSiteList();
    connectControls();
    connectUpdateTab();
    // The key is not consumed: the focused control still receives it.
    m_keyPreview = new KeyPreview(this, [this](int keyCode) {
        Form_KeyDown(keyCode, 0);
        return false;
    });
}

frmMain::~frmMain() = default;

QString frmMain::standardCaption() {
    return QStringLiteral(
               "Ombrel Fleetpath XP v%1.%2.%3 - You MUST Be Connected When Adding Sites.")
        .arg(app::versionMajor)
        .arg(app::versionMinor)
        .arg(app::versionRevision);
}

void frmMain::connectControls() {
    connect(&m_store, &sites::HostsStore::totalSitesChanged, this, &frmMain::showTotalSites);
    connect(&m_busy, &sites::BusyState::changed, this, &frmMain::showBusyState);
    // An edit made in the list is a change that "Save List" writes.
    connect(&m_sites, &QAbstractItemModel::dataChanged, this, &frmMain::enableSave);
    connect(m_ui->TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    // A click on the tab in front is a click too.
    connect(m_ui->TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == m_ui->TabStrip1->currentIndex())
            TabStrip1_Click();
    });
    connect(m_ui->cmdSingleOK, &QAbstractButton::clicked, this, &frmMain::cmdSingleOK_Click);
    connect(m_ui->cmdSE, &QAbstractButton::clicked, this, &frmMain::cmdSE_Click);
    connect(m_ui->cmdDelete, &QAbstractButton::clicked, this, &frmMain::cmdDelete_Click);
    connect(m_ui->cmdClear, &QAbstractButton::clicked, this, &frmMain::cmdClear_Click);
    connect(m_ui->cmdSave, &QAbstractButton::clicked, this, &frmMain::cmdSave_Click);
    connect(m_ui->cmdSupported, &QAbstractButton::clicked, this, &frmMain::cmdSupported_Click);
    connect(m_ui->cmdBookmarksGO, &QAbstractButton::clicked, this, &frmMain::cmdBookmarksGO_Click);
    connect(m_ui->imgTell, &controls::XPictureButton::clicked, this, &frmMain::imgTell_Click);
    m_ui->txtURL->installEventFilter(this);
    m_ui->txtComment->installEventFilter(this);
    m_ui->TabStrip1->installEventFilter(this);
    // F1 does what choosing the "Help File" tab does, from anywhere in the window.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { selectTab(HelpFile); });
}

void frmMain::setUpSiteList() {
    m_presentation = new SiteListPresentation(this);
    m_presentation->setSourceModel(&m_sites);
    // Every row is as high as the first: the view never measures a row, whatever the number of
    // rows, and shows a million lines as fast as a hundred.
    QHeaderView* rows = m_ui->ListView1->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(
        std::max(kRowPictureHeight, m_ui->ListView1->fontMetrics().height()) + kRowMargin);
    m_ui->ListView1->setModel(m_presentation);
    connect(m_ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::keepCurrentRowSelected);
}

// A row selected without the keyboard or the pointer (a screen reader selects through the
// accessibility interface) becomes the current row too, which is the row "Delete Site" takes.
void frmMain::keepCurrentRowSelected() {
    QItemSelectionModel* selection = m_ui->ListView1->selectionModel();
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty() || selection->isRowSelected(selection->currentIndex().row(), {}))
        return;
    selection->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
}

std::optional<std::int32_t> frmMain::selectedSiteRow() const {
    const QModelIndex current = m_ui->ListView1->currentIndex();
    if (!current.isValid() ||
        !m_ui->ListView1->selectionModel()->isRowSelected(current.row(), current.parent()))
        return std::nullopt;
    return m_presentation->mapToSource(current).row();
}

void frmMain::enableSave() {
    m_saveEnabled = true;
    showBusyState();
}

// The caption carries a run's progress (and its "%", which keeps the tabs) only while the run
// holds the busy state; the list's buttons wait meanwhile.
void frmMain::showBusyState() {
    const QString progress = m_busy.progressCaption();
    if (!windowTitle().isEmpty() || !progress.isEmpty())
        setWindowTitle(progress.isEmpty() ? standardCaption() : progress);
    const bool idle = !m_busy.isBusy();
    m_ui->cmdDelete->setEnabled(idle);
    m_ui->cmdClear->setEnabled(idle);
    m_ui->cmdSave->setEnabled(idle && m_saveEnabled);
}

void frmMain::showTotalSites(std::int32_t sites) {
    const QString caption = sites::HostsStore::totalSitesCaption(sites);
    m_ui->lblTotalSites->setCaption(caption);
    m_ui->lblTotalSites2->setCaption(caption);
}

void frmMain::setListedSites(std::int32_t rows) {
    m_store.setListedSites(rows);
}

void frmMain::refillSiteList() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).refill();
}

void frmMain::refillShownList() {
    if (!m_unloaded && !m_busy.isBusy() && selectedTab() == EditUrls)
        refillSiteList();
}

void frmMain::ShowMessage(const QString& text, bool centred) {
    frmDone::showMessage(text, centred ? MessageAlignment::Centred : MessageAlignment::AsDesigned,
                         this);
}

int frmMain::Ask(const QString& question) {
    return frmQuestion::ask(question, this);
}

int frmMain::selectedTab() const {
    return m_ui->TabStrip1->currentIndex() + 1;
}

void frmMain::selectTab(int tab) {
    if (selectedTab() == tab)
        TabStrip1_Click();
    else
        m_ui->TabStrip1->setCurrentIndex(tab - 1);
}

QString frmMain::tellAFriendUrl() {
    return QStringLiteral("https://www.ombrel.com/tellafriend.html");
}

// ---- Start-up and shutdown -------------------------------------------------------------

void frmMain::Form_Load() {
    Procedure proc(QStringLiteral("frmMain Form_Load"));
    proc.run([&] {
        proc.at(110);
        setWindowTitle(standardCaption());
        proc.at(120);
        m_windowsDirectory = platform::windowsDirectory();
        proc.at(130);
        m_store.setTotalSites(0);
        proc.at(140);
        if (m_commandLine.trimmed().toUpper() == QLatin1String("/R"))
            Restore();
        proc.at(150);
        showFirstRunHint();
        proc.at(160);
        m_store.createHostsFileIfMissing();
        proc.at(170);
        m_store.countSitesAtStartUp();
        proc.at(180);
        m_ui->ListView1->horizontalHeader()->setDefaultSectionSize(
            m_ui->ListView1->viewport()->width() / 3);
        proc.at(190);
        update::removeUpdateLeftovers();
        proc.at(195);
        if (const QString message = update::takeUpdaterMessage(); !message.isEmpty())
            frmInfo::showMessage(message, this);
        proc.at(200);
        if (!m_startupUrl.isEmpty()) {
            m_ui->txtURL->setText(m_startupUrl);
            const qsizetype dot = m_startupUrl.indexOf(QLatin1Char('.'));
            m_ui->txtComment->setText(dot < 0 ? m_startupUrl : m_startupUrl.mid(dot + 1));
            cmdSingleOK_Click();
            m_startupUrl.clear();
        }
    });
}

void frmMain::showFirstRunHint() {
    const QVariant firstRun = ModRegistry::RegistryGetKeyValue(platform::HKEY_LOCAL_MACHINE,
                                                               QString::fromLatin1(kFirstRunKey),
                                                               QStringLiteral("First Run"));
    if (ModRegistry::registryValueToText(firstRun) == QLatin1String("No"))
        return;
    frmHint::showHint(this);
    ModRegistry::RegistrySetKeyValue(platform::HKEY_LOCAL_MACHINE,
                                     QString::fromLatin1(kFirstRunKey), QStringLiteral("First Run"),
                                     QStringLiteral("No"), platform::REG_BINARY);
}

void frmMain::Form_Activate() {
    m_lastTab = 1;
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A transfer under way has nobody left to report to: it ends now, not at its time-out.
    Inet1->cancel();
    Procedure proc(QStringLiteral("frmMain Form_Unload"));
    proc.run([&] {
        proc.at(110);
        update::handOffUpdate(winId());
        proc.at(120);
        const QString sponsor =
            files::resolve(platform::programFolder(), QStringLiteral("Sponsor.html"));
        if (files::fileExists(sponsor))
            files::remove(sponsor);
    });
}

// ---- Tabs ------------------------------------------------------------------------------

void frmMain::TabStrip1_Click() {
    Procedure proc(QStringLiteral("frmMain TabStrip1_Click"));
    proc.run([&] {
        proc.at(110);
        if (windowTitle().contains(QLatin1Char('%'))) {
            ShowMessage(QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ..."));
            return;
        }
        proc.at(120);
        const int tab = selectedTab();
        if (tab != m_lastTab && tab != HelpFile)
            m_lastTab = static_cast<std::int16_t>(tab);
        proc.at(130);
        m_ui->fraOptions->setCurrentIndex(tab - 1);
        proc.at(140);
        if (selectedTab() == Update)
            InitLights();
        proc.at(150);
        if (selectedTab() == HelpFile) {
            selectTab(m_lastTab);
            proc.at(160);
            // The help is our HTML document, opened in the user's browser.
            const QString help = platform::helpDocument();
            if (files::fileExists(help))
                modShellFileDisk::LaunchProgram(winId(), help, QString(), QString(),
                                                platform::SW_SHOWDEFAULT);
            else
                ShowMessage(help + QStringLiteral(" was not found in your install directory."));
        }
        proc.at(170);
        if (selectedTab() == EditUrls)
            refillSiteList();
        proc.at(180);
        const std::int32_t listed = m_store.ListedSites();
        if (listed > 0 && (selectedTab() == Bookmarks || selectedTab() == SingleUrl))
            m_store.setTotalSites(listed);
    });
}

// ---- The Update tab --------------------------------------------------------------------

void frmMain::connectUpdateTab() {
    Inet1->setStateHandler([this](std::int16_t state) { Inet1_StateChanged(state); });
    connect(m_ui->cmdCheckForUpdate, &QAbstractButton::clicked, this,
            &frmMain::cmdCheckForUpdate_Click);
    connect(m_ui->cmdGetUpdatePatch, &QAbstractButton::clicked, this,
            &frmMain::cmdGetUpdatePatch_Click);
    connect(m_ui->cmdGetUpdateFull, &QAbstractButton::clicked, this,
            &frmMain::cmdGetUpdateFull_Click);
}

void frmMain::InitLights() {
    Procedure proc(QStringLiteral("frmMain InitLights"));
    proc.run([&] {
        proc.at(110);
        m_ui->cmdGetUpdateFull->setEnabled(false);
        m_ui->cmdGetUpdatePatch->setEnabled(false);
        proc.at(120);
        for (QWidget* light :
             {static_cast<QWidget*>(m_ui->imgArrow1), static_cast<QWidget*>(m_ui->imgCheck1),
              static_cast<QWidget*>(m_ui->imgArrow2), static_cast<QWidget*>(m_ui->imgCheck2),
              static_cast<QWidget*>(m_ui->imgArrow3), static_cast<QWidget*>(m_ui->imgCheck3)})
            light->hide();
    });
}

void frmMain::cmdCheckForUpdate_Click() {
    runUpdateStep(&update::UpdateRun::check);
}

void frmMain::cmdGetUpdateFull_Click() {
    runUpdateStep(&update::UpdateRun::downloadFull);
}

void frmMain::cmdGetUpdatePatch_Click() {
    runUpdateStep(&update::UpdateRun::downloadPatch);
}

void frmMain::runUpdateStep(void (update::UpdateRun::*step)()) {
    if (m_unloaded)
        return;
    const sites::BusyState::Hold hold(m_busy);
    if (!hold.entered())
        return;
    UpdateWindow view(*this);
    update::UpdateRun run(*Inet1, view, m_updateFields);
    (run.*step)();
    // Whichever way the step ended, the pointer is the default again.
    showUpdateHourglass(false);
}

void frmMain::showUpdateHourglass(bool shown) {
    if (shown == m_updateHourglass)
        return;
    m_updateHourglass = shown;
    if (shown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmMain::Inet1_StateChanged(std::int16_t state) {
    Procedure proc(QStringLiteral("frmMain Inet1_StateChanged"));
    proc.run([&] {
        proc.at(110);
        GetState(state);
    });
}

void frmMain::GetState(std::int16_t state) {
    Procedure proc(QStringLiteral("frmMain GetState"));
    proc.run([&] {
        proc.at(110);
        const std::pair<QWidget*, bool update::StageLights::*> lights[] = {
            {m_ui->imgArrow1, &update::StageLights::arrow1},
            {m_ui->imgCheck1, &update::StageLights::check1},
            {m_ui->imgArrow2, &update::StageLights::arrow2},
            {m_ui->imgCheck2, &update::StageLights::check2},
            {m_ui->imgArrow3, &update::StageLights::arrow3},
            {m_ui->imgCheck3, &update::StageLights::check3},
        };
        update::StageLights shown;
        for (const auto& [picture, light] : lights)
            shown.*light = !picture->isHidden();
        proc.at(120);
        const update::StageLights after = update::lightsAfterState(state, shown);
        for (const auto& [picture, light] : lights)
            picture->setHidden(!(after.*light));
    });
}

void frmMain::imgTell_Click() {
    Procedure proc(QStringLiteral("frmMain imgTell_Click"));
    proc.run([&] {
        proc.at(110);
        CShellExecute shell;
        proc.at(120);
        if (shell.LaunchURL(winId(), tellAFriendUrl(), platform::SW_SHOWDEFAULT) != -1)
            ShowMessage(
                QStringLiteral("There was a problem launching the URL. Please check that a web "
                               "browser is installed and try again."));
    });
}

void frmMain::cmdSupported_Click() {
    Procedure proc(QStringLiteral("frmMain cmdSupported_Click"));
    proc.run([&] { frmSupported::showModeless(this); });
}

// ---- The bookmark import ---------------------------------------------------------------

bookmarks::ImportRun& frmMain::importRun() {
    if (!m_import) {
        m_importView = std::make_unique<ImportWindow>(*this);
        m_import = std::make_unique<bookmarks::ImportRun>(m_importSink, *m_importView, winId());
    }
    return *m_import;
}

// Starts a run, or, while a run goes on (the button reads "Abort"), aborts it: that press
// arrives inside one of the run's waits.
void frmMain::cmdBookmarksGO_Click() {
    Procedure proc(QStringLiteral("frmMain cmdBookmarksGO_Click"));
    proc.run([&] {
        proc.at(110);
        if (m_ui->cmdBookmarksGO->caption() == QLatin1String("Abort")) {
            proc.at(120);
            abortImport();
            return;
        }
        // A press let in by the wait of another run (this one's first half second included)
        // starts nothing.
        std::optional<sites::BusyState::Hold> busy(std::in_place, m_busy);
        if (!busy->entered())
            return;
        proc.at(130);
        importRun().Clear_Collection();
        proc.at(140);
        m_ui->lblAdding->setCaption(QStringLiteral("Preparing ..."));
        showImportRunning(true);
        proc.at(150);
        sites::Pause(500);
        if (m_unloaded)
            return;
        proc.at(160);
        m_ui->cmdBookmarksGO->setCaption(QStringLiteral("Abort"));
        proc.at(170);
        bookmarks::Browser browser = bookmarks::Browser::Opera;
        if (m_ui->optIE->isChecked())
            browser = bookmarks::Browser::InternetExplorer;
        else if (m_ui->optNetscape->isChecked())
            browser = bookmarks::Browser::Netscape;
        const QString favorites = browser == bookmarks::Browser::InternetExplorer
                                      ? modShellFileDisk::GetShellFavoritesLocation(winId())
                                      : QString();
        proc.at(180);
        bookmarks::RunOutcome outcome = importRun().Run(browser, favorites);
        if (importRun().CancelFlag())
            outcome = bookmarks::RunOutcome::Cancelled;
        proc.at(190);
        showImportRunning(false);
        m_ui->lblTotalBMs->setCaption(QStringLiteral("0 Total Bookmarks"));
        m_ui->cmdBookmarksGO->setCaption(QStringLiteral("GO"));
        m_ui->cmdSupported->setEnabled(true);
        proc.at(200);
        // The run ends here; the caption after it is the import's own.
        busy.reset();
        setWindowTitle(bookmarks::standardCaption());
        if (!m_unloaded) {
            const bookmarks::ClosingMessage closing = bookmarks::closingMessage(outcome);
            if (closing.information)
                frmInfo::showMessage(closing.text, this);
            else
                ShowMessage(closing.text, true);
        }
        proc.at(210);
        showTotalSites(m_store.TotalSites());
        for (QWidget* frame : {m_ui->fraOptions_0, m_ui->fraOptions_2, m_ui->fraOptions_5})
            frame->setEnabled(true);
        refillShownList();
    });
}

// The display goes back to idle at once; the run stops before its next bookmark and ends
// itself (the button keeps "Abort" until then).
void frmMain::abortImport() {
    importRun().Abort();
    showImportRunning(false);
    m_ui->cmdSupported->setEnabled(true);
    for (QWidget* frame : {m_ui->fraOptions_0, m_ui->fraOptions_2, m_ui->fraOptions_5})
        frame->setEnabled(true);
    m_busy.setProgressCaption({});
    setWindowTitle(bookmarks::standardCaption());
}

// Running: "Working ..." and the adding label in place of the dashed line, the other tabs'
// frames and "Supported Domains" disabled. Idle: the reverse, with an empty bar; the frames
// and the button are enabled again by the caller, each at its own step.
void frmMain::showImportRunning(bool running) {
    m_ui->lblWorking2->setVisible(running);
    m_ui->Line5->setVisible(!running);
    m_ui->lblAdding->setVisible(running);
    if (running) {
        for (QWidget* frame : {m_ui->fraOptions_0, m_ui->fraOptions_2, m_ui->fraOptions_5})
            frame->setEnabled(false);
        m_ui->cmdSupported->setEnabled(false);
    } else {
        m_ui->ProgressBar1->setValue(0);
    }
}

// ---- One site --------------------------------------------------------------------------

void frmMain::cmdSingleOK_Click() {
    SingleSiteWindow view(*this);
    sites::SingleSiteAddition(m_store, view).run();
    refillShownList();
}

void frmMain::txtURL_Click() {
    Procedure proc(QStringLiteral("frmMain txtURL_Click"));
    proc.run([&] { SelectAllText(m_ui->txtURL); });
}

void frmMain::txtComment_Click() {
    Procedure proc(QStringLiteral("frmMain txtComment_Click"));
    proc.run([&] { SelectAllText(m_ui->txtComment); });
}

void frmMain::SelectAllText(QLineEdit* control) {
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    control->setSelection(0, static_cast<int>(control->text().size()));
}

// ---- The site list ---------------------------------------------------------------------

void frmMain::cmdDelete_Click() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).deleteSite(selectedSiteRow());
}

void frmMain::cmdClear_Click() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).clearList();
    clearQuestionAnswer();
}

void frmMain::cmdSave_Click() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).saveList();
}

void frmMain::Restore() {
    Procedure proc(QStringLiteral("frmMain Restore"));
    proc.run([&] {
        proc.at(110);
        if (!files::fileExists(sites::HostsFile::otherListPath()))
            return;
        proc.at(120);
        if (Ask(QStringLiteral(
                "Are you sure you want to restore your other list? Anything in your current "
                "list will be deleted.")) != answerYes)
            return;
        proc.at(130);
        sites::HostsFile::restoreOtherList();
    });
}

// ---- The search-engine preset ----------------------------------------------------------

void frmMain::cmdSE_Click() {
    PresetWindow view(*this);
    preset::PresetRun(m_store, view).run();
    refillShownList();
}

// ---- Keys ------------------------------------------------------------------------------

void frmMain::Form_KeyDown(int key, int /*shift*/) {
    Procedure proc(QStringLiteral("frmMain Form_KeyDown"));
    proc.run([&] {
        proc.at(110);
        // The handlers refuse to start while the window is busy.
        const int tab = selectedTab();
        if (key == kKeyEnter) {
            if (tab == SingleUrl)
                cmdSingleOK_Click();
            else if (tab == Bookmarks)
                cmdBookmarksGO_Click();
            else if (tab == EditUrls)
                cmdDelete_Click();
        } else if ((key == kKeyDelete || key == kKeyBackspace) && tab == EditUrls) {
            cmdDelete_Click();
        } else if (key == kKeyEscape) {
            proc.at(120);
            selectTab(SingleUrl);
            SelectAllText(m_ui->txtURL);
        }
    });
}

// The arrow keys move along the tabs that hold a page. The "Help File" tab opens the help
// and goes back when chosen, so an arrow that stopped on it would open the browser and never
// get past it to the Update tab; F1 opens the help instead.
void frmMain::moveAlongTabs(int step) {
    const int count = m_ui->TabStrip1->count();
    int index = m_ui->TabStrip1->currentIndex() + step;
    if (index == HelpFile - 1)
        index += step;
    if (index >= 0 && index < count)
        m_ui->TabStrip1->setCurrentIndex(index);
}

// Installed on the two text boxes, so each click is seen once, and on the tab strip for its
// arrow keys.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->TabStrip1) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        const bool forward = (key == Qt::Key_Right) != m_ui->TabStrip1->isRightToLeft();
        moveAlongTabs(forward ? 1 : -1);
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    if (watched == m_ui->txtURL)
        txtURL_Click();
    else if (watched == m_ui->txtComment)
        txtComment_Click();
    return false;
}

} // namespace fp::ui
