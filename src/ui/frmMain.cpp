/*
 * The main window: a fixed-size form whose six tabs add single sites, import bookmarks, edit the
 * site list, show contact details, open help and check for updates. It owns the hosts store, the
 * site-list model and the busy state. Each button builds a short-lived view wrapper plus a worker
 * such as SiteListEditor, SingleSiteAddition, PresetRun or UpdateRun, which report back through
 * tell and ask. The bookmark import and the pin refresh are made on first use and then kept.
 * Form_Load must run after construction and before the window is shown. Form_Unload, reached from
 * closeEvent, sets m_unloaded, and late callbacks check it and do nothing.
 */
#include "ui/frmMain.h"

#include "AppIdentity.h"
#include "controls/DesignedPalette.h"
#include "errors/Procedure.h"
#include "modules/CShellExecute.h"
#include "modules/ModRegistry.h"
#include "modules/modShellFileDisk.h"
#include "platform/Elevation.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "preset/PresetRun.h"
#include "sites/HostsFile.h"
#include "sites/InterruptedWriteRepair.h"
#include "sites/SingleSiteAddition.h"
#include "sites/SiteListEditor.h"
#include "ui/KeyPreview.h"
#include "ui/MainWindowViews.h"
#include "ui/QuestionAnswer.h"
#include "ui/SiteListPresentation.h"
#include "ui/frmDone.h"
#include "ui/frmHint.h"
#include "ui/frmInfo.h"
#include "ui/frmQuestion.h"
#include "ui/frmSupported.h"
#include "ui_frmMain.h"
#include "update/StageLights.h"
#include "update/UpdateFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>

#include <algorithm>

namespace fp::ui {

namespace {

namespace files = platform::files;

// A row of the site list: the small site picture or a line of text, and a margin.
constexpr int kRowPictureHeight = 16;
// Added to the taller of picture and text line: with a 13-pixel font line a row is max(16, 13) + 4
// = 20 pixels high.
constexpr int kRowMargin = 4;

// Codes as Form_KeyDown compares them against what KeyPreview passes in, not Qt::Key values.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 46;
constexpr int kKeyBackspace = 8;

// Path under HKEY_LOCAL_MACHINE of the "First Run" value that showFirstRunHint reads and then sets
// to "No".
const char* const kFirstRunKey = "Software\\Ombrel\\Fleetpath";

// Caption and tooltip of one tab; the entry at array index i becomes tab i + 1 as selectedTab
// counts them, so the order here fixes every tab comparison.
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

// Builds the window centred on the primary screen, adds the tabs, prepares the site list and its
// menu, and connects the signals; reading the command line and the hosts file waits for Form_Load.
frmMain::frmMain(QString commandLine, QString startupUrl, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<::Ui::frmMain>()),
      m_commandLine(std::move(commandLine)), m_startupUrl(std::move(startupUrl)) {
    // The whole program keeps the palette its forms were designed on, whatever the desktop's.
    controls::useDesignedLook();
    m_ui->setupUi(this);
    // Closing must not delete the window, because its owner is the unique_ptr that runFleetpath
    // holds.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Locks the window at the designed size, so neither the user nor a layout can resize it.
    setFixedSize(size());
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    for (const TabText& tab : kTabs) {
        const int index = m_ui->TabStrip1->addTab(QString::fromLatin1(tab.caption));
        m_ui->TabStrip1->setTabToolTip(index, QString::fromLatin1(tab.tooltip));
    }
    // Shows the first page to match tab index 0 before any tab signal has fired.
    m_ui->fraOptions->setCurrentIndex(0);
    showTotalSites(0);
    setUpSiteList();
    setUpSiteListMenu();
    connectControls();
    connectUpdateTab();
    // The key is not consumed: the focused control still receives it.
    m_keyPreview = new KeyPreview(this, [this](int keyCode) {
        Form_KeyDown(keyCode, 0);
        return false;
    });
    // The caption says the window waits for the administrator password while an elevation prompt
    // is open; the destructor clears this notice.
    platform::setAuthenticationNotice([this](bool asking) { showAuthenticationPending(asking); });
    // Told from the thread that watches the opener: the message waits for the window's turn.
    platform::setLateLaunchFailureNotice([window = QPointer<frmMain>(this)](const QString& target) {
        // The QPointer lets a message queued just before the window is destroyed find it gone and
        // do nothing.
        QMetaObject::invokeMethod(
            qApp,
            [window, target] {
                if (window)
                    window->tellLateLaunchFailure(target);
            },
            Qt::QueuedConnection);
    });
}

// Both notices are removed, so no platform callback reaches a destroyed window.
frmMain::~frmMain() {
    platform::setLateLaunchFailureNotice({});
    platform::setAuthenticationNotice({});
}

// Filled from the three version parts, joined by dots after a "v".
QString frmMain::standardCaption() {
    return QStringLiteral(
               "Ombrel Fleetpath XP v%1.%2.%3 - You MUST Be Connected When Adding Sites.")
        .arg(app::versionMajor)
        .arg(app::versionMinor)
        .arg(app::versionRevision);
}

// Wires the store, the busy state and the model to the window's display, the buttons to their
// handlers, and the event filters and shortcuts that handle keys.
void frmMain::connectControls() {
    connect(&m_store, &sites::HostsStore::totalSitesChanged, this, &frmMain::showTotalSites);
    connect(&m_busy, &run::BusyState::changed, this, &frmMain::showBusyState);
    // An edit made in the list is a change that "Save List" writes.
    connect(&m_sites, &QAbstractItemModel::dataChanged, this, &frmMain::enableSave);
    // Rows on show found the hosts file rewritten in place by another program.
    connect(&m_sites, &sites::SiteListModel::sourceChangedUnderfoot, this, [this] {
        // After Form_Unload an outside change to the file is no longer reloaded.
        if (m_unloaded)
            return;
        SiteListWindow view(*this);
        sites::SiteListEditor(m_store, m_sites, view).reloadChangedFile();
    });
    connect(m_ui->TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    // A click on the tab in front is a click too.
    connect(m_ui->TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        // currentChanged does not fire for the tab already in front, so such a click is routed to
        // the same handler here.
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
    // eventFilter turns a mouse release on either text box into its Click handler and an arrow key
    // on the tab strip into moveAlongTabs.
    m_ui->txtURL->installEventFilter(this);
    m_ui->txtComment->installEventFilter(this);
    m_ui->TabStrip1->installEventFilter(this);
    // F1 does what choosing the "Help File" tab does, from anywhere in the window.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { selectTab(HelpFile); });
    connectTabKeys();
    // Both link labels report a failed launch the same way, with the address to open by hand.
    for (controls::XLinkLabel* link : {m_ui->lblWeb, m_ui->lblEmail})
        connect(link, &controls::XLinkLabel::launchFailed, this, [this](const QString& url) {
            tellLaunchFailed(QStringLiteral("There was a problem launching the URL."), url);
        });
}

// The view sees the model through SiteListPresentation, so any index taken from the view must be
// mapped to the source model before use, as selectedSiteRow does.
void frmMain::setUpSiteList() {
    m_presentation = new SiteListPresentation(this);
    m_presentation->setSourceModel(&m_sites);
    // Every row is as high as the first: the view never measures a row, whatever the number of
    // rows, and shows a million lines as fast as a hundred.
    QHeaderView* rows = m_ui->ListView1->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(
        std::max(kRowPictureHeight, m_ui->ListView1->fontMetrics().height()) + kRowMargin);
    // The view creates its selection model only when a model is set, so the connection below must
    // come after setModel.
    m_ui->ListView1->setModel(m_presentation);
    connect(m_ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::keepCurrentRowSelected);
}

// The menu is made once, so that its entries keep their names for assistive technology and
// tests; what can be chosen follows the busy state and the selection when it opens.
void frmMain::setUpSiteListMenu() {
    // Parented to the list view, so it is deleted with it.
    m_siteListMenu = new QMenu(m_ui->ListView1);
    m_siteListMenu->setObjectName(QStringLiteral("mnuSiteList"));
    const struct {
        const char* name;
        const char* caption;
        void (frmMain::*handler)();
    } entries[] = {
        {"mnuRefreshSelected", "Refresh selected", &frmMain::mnuRefreshSelected_Click},
        {"mnuRefreshAll", "Refresh all pinned sites", &frmMain::mnuRefreshAll_Click},
        {"mnuAbortRefresh", "Abort refresh", &frmMain::mnuAbortRefresh_Click},
    };
    for (const auto& entry : entries) {
        QAction* action = m_siteListMenu->addAction(QString::fromLatin1(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        // ListView1_ContextMenu finds each action again by this object name, so the names here and
        // there must match.
        connect(action, &QAction::triggered, this, entry.handler);
    }
    // The context-menu key and Shift+F10 open it too, at the current row (eventFilter).
    m_ui->ListView1->installEventFilter(this);
    // CustomContextMenu makes the view emit customContextMenuRequested with a viewport position
    // instead of opening a menu of its own.
    m_ui->ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->ListView1, &QWidget::customContextMenuRequested, this,
            &frmMain::ListView1_ContextMenu);
}

void frmMain::ListView1_ContextMenu(const QPoint& position) {
    // Each opening sets the entries afresh: "Refresh selected" needs the window idle and a
    // selected row, "Refresh all" needs idle, and "Abort refresh" is visible only while a refresh
    // runs.
    const bool refreshing = m_refresh && m_refresh->isRunning();
    const bool idle = !m_busy.isBusy();
    auto action = [this](const char* name) {
        return m_siteListMenu->findChild<QAction*>(QString::fromLatin1(name));
    };
    action("mnuRefreshSelected")->setEnabled(idle && selectedSiteRow().has_value());
    action("mnuRefreshAll")->setEnabled(idle);
    action("mnuAbortRefresh")->setVisible(refreshing);
    // The position is in viewport coordinates, as both the signal and eventFilter supply it.
    m_siteListMenu->popup(m_ui->ListView1->viewport()->mapToGlobal(position));
}

// A row selected without the keyboard or the pointer (a screen reader selects through the
// accessibility interface) becomes the current row too, which is the row "Delete Site" takes.
void frmMain::keepCurrentRowSelected() {
    QItemSelectionModel* selection = m_ui->ListView1->selectionModel();
    const QModelIndexList rows = selection->selectedRows();
    // Nothing to do when no row is selected or when the current row is already one of the
    // selected.
    if (rows.isEmpty() || selection->isRowSelected(selection->currentIndex().row(), {}))
        return;
    // NoUpdate moves the current index without touching the selection, so this handler does not
    // trigger itself again.
    selection->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
}

// Returns a source-model row only when the current row is also selected; a current row that has
// been deselected counts as none.
std::optional<std::int32_t> frmMain::selectedSiteRow() const {
    const QModelIndex current = m_ui->ListView1->currentIndex();
    if (!current.isValid() ||
        !m_ui->ListView1->selectionModel()->isRowSelected(current.row(), current.parent()))
        return std::nullopt;
    return m_presentation->mapToSource(current).row();
}

void frmMain::showAuthenticationPending(bool asking) {
    m_askingPassword = asking;
    showBusyState();
}

void frmMain::enableSave() {
    m_saveEnabled = true;
    showBusyState();
}

// The caption carries a run's progress (and its "%", which keeps the tabs) only while the run
// holds the busy state; the list's buttons wait meanwhile.
void frmMain::showBusyState() {
    const QString progress = m_busy.progressCaption();
    const QString asking = m_askingPassword
                               ? QStringLiteral("Waiting for the administrator password ... - ")
                               : QString();
    // The title stays untouched while it is still empty and no run shows progress, which is the
    // case before Form_Load sets the first caption. With asking true and no progress, the title is
    // the waiting text followed by the standard caption.
    if (!windowTitle().isEmpty() || !progress.isEmpty())
        setWindowTitle(asking + (progress.isEmpty() ? standardCaption() : progress));
    const bool idle = !m_busy.isBusy();
    m_ui->cmdDelete->setEnabled(idle);
    m_ui->cmdClear->setEnabled(idle);
    // Save stays off until an edit has set m_saveEnabled, and even then it waits for idle.
    m_ui->cmdSave->setEnabled(idle && m_saveEnabled);
}

void frmMain::showTotalSites(std::int32_t sites) {
    // The two total labels always read alike.
    const QString caption = sites::HostsStore::totalSitesCaption(sites);
    m_ui->lblTotalSites->setCaption(caption);
    m_ui->lblTotalSites2->setCaption(caption);
}

void frmMain::setListedSites(std::int32_t rows) {
    m_store.setListedSites(rows);
}

// Like every list action, this makes a short-lived SiteListWindow and SiteListEditor for the call
// over the window's store and model.
void frmMain::refillSiteList() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).refill();
}

void frmMain::refillShownList() {
    // Refills only when the window is not unloaded, is idle and has Edit URLs in front; otherwise
    // the next switch to that tab refills the list.
    if (!m_unloaded && !m_busy.isBusy() && selectedTab() == EditUrls)
        refillSiteList();
}

void frmMain::tell(const run::Message& message) {
    // Info messages go to frmInfo; every other kind goes to frmDone, with Centred passed on and
    // any other alignment shown as designed.
    if (message.dialog == run::Message::Dialog::Info)
        frmInfo::showMessage(message.text, this);
    else
        frmDone::showMessage(message.text,
                             message.alignment == run::Message::Alignment::Centred
                                 ? MessageAlignment::Centred
                                 : MessageAlignment::AsDesigned,
                             this);
}

run::Answer frmMain::ask(const QString& question) {
    // Any answer other than Yes or No falls out of the switch and is returned as None.
    switch (frmQuestion::ask(question, this)) {
    case answerYes:
        return run::Answer::Yes;
    case answerNo:
        return run::Answer::No;
    }
    return run::Answer::None;
}

int frmMain::selectedTab() const {
    // One-based: QTabBar index 0 is tab 1, matching the tab constants it is compared with.
    return m_ui->TabStrip1->currentIndex() + 1;
}

void frmMain::selectTab(int tab) {
    // Selecting the tab already in front raises no currentChanged, so the click handler is called
    // directly to get the same effect.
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
        // Only the exact switch /R asks for a restore, ignoring surrounding blanks and case, so
        // "/r" counts too.
        if (m_commandLine.trimmed().toUpper() == QLatin1String("/R"))
            Restore();
        proc.at(150);
        showFirstRunHint();
        proc.at(155);
        RunWindow<run::RunView> repairView(*this);
        // A repair of an interrupted write is offered before the hosts file is created or counted.
        sites::offerRepairOfInterruptedWrite(repairView);
        proc.at(160);
        m_store.createHostsFileIfMissing();
        proc.at(170);
        m_store.countSitesAtStartUp();
        proc.at(180);
        // Each of the three columns gets a third of the viewport width; for example a 451-pixel
        // viewport gives 150 per column, because integer division drops the remainder.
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
            // Adds the site as if OK had been pressed, then clears the address so it is added only
            // once.
            cmdSingleOK_Click();
            m_startupUrl.clear();
        }
    });
}

// Shows the hint whenever the text read for "First Run" is not "No", and writes "No" only after
// the hint has closed.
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
    // Each time the window becomes active, the tab that Help File goes back to is reset to tab 1,
    // until a tab click records another.
    m_lastTab = 1;
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only becoming active calls Form_Activate; losing activation does not.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Every accepted close runs the unload work; Form_Unload itself refuses to run twice.
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    // m_unloaded also silences later work: tellLaunchFailed, the reload after an outside change,
    // refillShownList and runUpdateStep all check it.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A transfer under way has nobody left to report to: it ends now, not at its time-out.
    Inet1->cancel();
    // So has a refresh of pins: nothing is written once the window has closed.
    if (m_refresh)
        m_refresh->abort();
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
        // The title holds a '%' only while a run shows its progress (see showBusyState).
        if (windowTitle().contains(QLatin1Char('%'))) {
            tell(run::Message::done(
                QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ...")));
            return;
        }
        proc.at(120);
        const int tab = selectedTab();
        // Help File is never remembered, so leaving it lands on the page before; choosing it from
        // the second tab goes back to the second tab.
        if (tab != m_lastTab && tab != HelpFile)
            m_lastTab = static_cast<std::int16_t>(tab);
        proc.at(130);
        // Page indices follow tab indices one to one.
        m_ui->fraOptions->setCurrentIndex(tab - 1);
        proc.at(140);
        if (selectedTab() == Update)
            InitLights();
        proc.at(150);
        if (selectedTab() == HelpFile) {
            // Going back re-enters this handler through currentChanged, which shows that page, so
            // the checks below see the tab returned to rather than Help File.
            selectTab(m_lastTab);
            proc.at(160);
            // The help is our HTML document, opened in the user's browser.
            const QString help = platform::helpDocument();
            if (files::fileExists(help)) {
                if (modShellFileDisk::LaunchProgram(winId(), help, QString(), QString(),
                                                    platform::SW_SHOWDEFAULT) != -1)
                    tellLaunchFailed(QStringLiteral("There was a problem launching the help file."),
                                     help);
            } else {
                tell(run::Message::done(
                    help + QStringLiteral(" was not found in your install directory.")));
            }
        }
        proc.at(170);
        // The edit list is refilled each time Edit URLs is in front, so it shows the file as it is
        // now.
        if (selectedTab() == EditUrls)
            refillSiteList();
        proc.at(180);
        const std::int32_t listed = m_store.ListedSites();
        // The listed count becomes the total on Bookmarks or Single URL; zero leaves the total
        // alone.
        if (listed > 0 && (selectedTab() == Bookmarks || selectedTab() == SingleUrl))
            m_store.setTotalSites(listed);
    });
}

// ---- The Update tab --------------------------------------------------------------------

void frmMain::connectUpdateTab() {
    // Each state change of Inet1 moves the stage lights through GetState.
    Inet1->setStateHandler([this](std::int16_t state) { Inet1_StateChanged(state); });
    connect(m_ui->cmdCheckForUpdate, &QAbstractButton::clicked, this,
            &frmMain::cmdCheckForUpdate_Click);
    connect(m_ui->cmdGetUpdatePatch, &QAbstractButton::clicked, this,
            &frmMain::cmdGetUpdatePatch_Click);
    connect(m_ui->cmdGetUpdateFull, &QAbstractButton::clicked, this,
            &frmMain::cmdGetUpdateFull_Click);
}

// Resets the Update page: both download buttons are disabled and all six stage pictures hidden, as
// before any check.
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

// Runs one update step only when hold.entered() is true, so a step never overlaps another run. The
// view and UpdateRun exist only for the call, while m_updateFields carries state from one step to
// the next.
void frmMain::runUpdateStep(void (update::UpdateRun::*step)()) {
    if (m_unloaded)
        return;
    const run::BusyState::Hold hold(m_busy);
    if (!hold.entered())
        return;
    UpdateWindow view(*this);
    update::UpdateRun run(*Inet1, view, m_updateFields);
    (run.*step)();
    // Whichever way the step ended, the pointer is the default again.
    showUpdateHourglass(false);
}

void frmMain::showUpdateHourglass(bool shown) {
    // Tracks whether this window pushed a wait cursor, so each push is matched by exactly one
    // restore and a repeated call with the same value does nothing.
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

// The lights' state lives in the pictures themselves: it reads which are visible, asks
// lightsAfterState for the set that follows Inet1's state, and shows exactly those.
void frmMain::GetState(std::int16_t state) {
    Procedure proc(QStringLiteral("frmMain GetState"));
    proc.run([&] {
        proc.at(110);
        // Pairs each picture with its StageLights member, so reading and writing walk the same
        // list.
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
            tellLaunchFailed(QStringLiteral("There was a problem launching the URL."),
                             tellAFriendUrl());
    });
}

void frmMain::tellLaunchFailed(const QString& problem, const QString& target) {
    // After unload no message is shown; otherwise the problem text is followed by " Please open it
    // by hand: " and the target.
    if (m_unloaded)
        return;
    tell(run::Message::done(problem + QStringLiteral(" Please open it by hand: ") + target));
}

// Arrives queued from the opener's watcher thread; the help document's path picks the help
// wording, and any other target picks the URL wording.
void frmMain::tellLateLaunchFailure(const QString& target) {
    tellLaunchFailed(target == platform::helpDocument()
                         ? QStringLiteral("There was a problem launching the help file.")
                         : QStringLiteral("There was a problem launching the URL."),
                     target);
}

void frmMain::cmdSupported_Click() {
    Procedure proc(QStringLiteral("frmMain cmdSupported_Click"));
    // Shown modeless, so this handler returns at once.
    proc.run([&] { frmSupported::showModeless(this); });
}

// ---- The bookmark import ---------------------------------------------------------------

bookmarks::ImportRun& frmMain::importRun() {
    // Made on first use and kept for the window's life; the view is made first because the run is
    // built on it and the window's id.
    if (!m_import) {
        m_importView = std::make_unique<ImportWindow>(*this);
        m_import = std::make_unique<bookmarks::ImportRun>(m_importSink, *m_importView, winId());
    }
    return *m_import;
}

// Starts a run, or, while a run goes on (the button reads "Abort"), aborts it.
void frmMain::cmdBookmarksGO_Click() {
    // Press starts or aborts, as the run decides; afterwards the edit list is refilled if it is on
    // show and the window is idle.
    importRun().Press();
    refillShownList();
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

// Focuses the box and selects its whole text, so typing replaces it; a null box is ignored.
void frmMain::SelectAllText(QLineEdit* control) {
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    control->setSelection(0, static_cast<int>(control->text().size()));
}

// ---- The site list ---------------------------------------------------------------------

void frmMain::cmdDelete_Click() {
    SiteListWindow view(*this);
    // selectedSiteRow gives nothing when no row is both current and selected, and the editor is
    // handed that.
    sites::SiteListEditor(m_store, m_sites, view).deleteSite(selectedSiteRow());
}

void frmMain::cmdClear_Click() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).clearList();
    // Clearing the list also clears the remembered question answer.
    clearQuestionAnswer();
}

void frmMain::cmdSave_Click() {
    SiteListWindow view(*this);
    sites::SiteListEditor(m_store, m_sites, view).saveList();
}

sites::PinRefreshRun& frmMain::refreshRun() {
    // Made on first use and kept, so the menu, Escape and Form_Unload all reach the same run
    // through isRunning and abort.
    if (!m_refresh) {
        m_refreshView = std::make_unique<RefreshWindow>(*this);
        m_refresh = std::make_unique<sites::PinRefreshRun>(m_store, m_sites, *m_refreshView);
    }
    return *m_refresh;
}

void frmMain::mnuRefreshSelected_Click() {
    const std::optional<std::int32_t> row = selectedSiteRow();
    if (!row)
        return;
    // The host is read from the Url column of the source model at the mapped row.
    const QString host = m_sites.data(m_sites.index(*row, sites::SiteListModel::Url)).toString();
    refreshRun().start({host});
}

void frmMain::mnuRefreshAll_Click() {
    refreshRun().start();
}

void frmMain::mnuAbortRefresh_Click() {
    if (m_refresh)
        m_refresh->abort();
}

// The other list is restored over the current one only when its file exists and the user answers
// Yes.
void frmMain::Restore() {
    Procedure proc(QStringLiteral("frmMain Restore"));
    proc.run([&] {
        proc.at(110);
        if (!files::fileExists(sites::HostsFile::otherListPath()))
            return;
        proc.at(120);
        if (ask(QStringLiteral(
                "Are you sure you want to restore your other list? Anything in your current "
                "list will be deleted.")) != run::Answer::Yes)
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
    // Called for every key the window sees through KeyPreview, before the focused control gets it.
    // Enter triggers the main action of the page in front; Delete or Backspace on Edit URLs
    // deletes the selected site.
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
        } else if (key == kKeyEscape && m_refresh && m_refresh->isRunning()) {
            m_refresh->abort();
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
    // From About at index 3, a step of 1 reaches Help File's index 4 and goes on to 5; a step past
    // either end leaves the index out of range, so nothing changes.
    const int count = m_ui->TabStrip1->count();
    int index = m_ui->TabStrip1->currentIndex() + step;
    if (index == HelpFile - 1)
        index += step;
    if (index >= 0 && index < count)
        m_ui->TabStrip1->setCurrentIndex(index);
}

void frmMain::connectTabKeys() {
    // Ctrl+Tab and Ctrl+PageDown step forward; Ctrl+Shift+Tab, its Backtab form and Ctrl+PageUp
    // step back.
    const struct {
        QKeySequence keys;
        int step;
    } tabKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& key : tabKeys) {
        auto* shortcut = new QShortcut(key.keys, this);
        // The step is copied into each lambda, so every shortcut keeps its own value after the
        // local array is gone.
        const int step = key.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { cycleTabs(step); });
    }
}

// Like the arrow keys, these pass over "Help File" (F1 opens the help); at either end they go
// round. During an import the tab strip's own rule refuses the change.
void frmMain::cycleTabs(int step) {
    const int count = m_ui->TabStrip1->count();
    int index = m_ui->TabStrip1->currentIndex();
    // Adding count before the modulo keeps the index non-negative: with six tabs, a step of -1
    // from index 0 gives (0 - 1 + 6) % 6 = 5; the loop repeats while the index lands on Help File.
    do
        index = (index + step + count) % count;
    while (index == HelpFile - 1);
    m_ui->TabStrip1->setCurrentIndex(index);
}

// Installed on the two text boxes, so each click is seen once, and on the tab strip for its
// arrow keys.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only the menu keys are consumed; every other key goes on to the list.
    if (watched == m_ui->ListView1 && event->type() == QEvent::KeyPress) {
        // The context-menu key and Shift+F10, wherever the keys reach the list from.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey) {
            // The menu opens at the bottom-left of the current row, or at the viewport's centre
            // when there is no current row.
            const QRect current = m_ui->ListView1->visualRect(m_ui->ListView1->currentIndex());
            ListView1_ContextMenu(current.isValid() ? current.bottomLeft()
                                                    : m_ui->ListView1->viewport()->rect().center());
        }
        return menuKey;
    }
    if (watched == m_ui->TabStrip1) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        // In a right-to-left layout the comparison flips, so Right moves back.
        const bool forward = (key == Qt::Key_Right) != m_ui->TabStrip1->isRightToLeft();
        moveAlongTabs(forward ? 1 : -1);
        // Arrow keys are consumed, so the tab bar's own arrow handling never stops on Help File.
        return true;
    }
    // The remaining watched objects are the text boxes: only a button release counts as their
    // click, and the event still goes on to the box.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    if (watched == m_ui->txtURL)
        txtURL_Click();
    else if (watched == m_ui->txtComment)
        txtComment_Click();
    return false;
}

} // namespace fp::ui
