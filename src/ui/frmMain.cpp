#include "ui/frmMain.h"

#include "AppIdentity.h"
#include "errors/Procedure.h"
#include "modules/CShellExecute.h"
#include "modules/ModRegistry.h"
#include "modules/modShellFileDisk.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "preset/SearchEngines.h"
#include "sites/HostsFile.h"
#include "sites/ICMP.h"
#include "sites/Pause.h"
#include "sites/SingleSite.h"
#include "ui/QuestionAnswer.h"
#include "ui/SiteListPresentation.h"
#include "ui/frmDone.h"
#include "ui/frmHint.h"
#include "ui/frmQuestion.h"
#include "ui/frmSEDone.h"
#include "ui/frmSupported.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTabBar>

namespace fp::ui {

namespace {

namespace files = platform::files;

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

// The key code a key press stands for, as the handlers know them.
int keyCode(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyEnter;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_Delete:
        return kKeyDelete;
    case Qt::Key_Backspace:
        return kKeyBackspace;
    default:
        return event.key() < 0x80 ? event.key() : 0;
    }
}

} // namespace

// While a site is being added, a second addition must not start from the half-finished
// state, nor may the list be saved over the entry being written: the adding paths hold this.
class frmMain::AddingInProgress {
public:
    explicit AddingInProgress(frmMain& window) : m_window(window) {
        m_window.m_adding = true;
        for (QWidget* button : editButtons()) {
            m_wasEnabled.append(button->isEnabled());
            button->setEnabled(false);
        }
    }
    ~AddingInProgress() {
        m_window.m_adding = false;
        const QList<QWidget*> buttons = editButtons();
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setEnabled(m_wasEnabled[i]);
    }
    AddingInProgress(const AddingInProgress&) = delete;
    AddingInProgress& operator=(const AddingInProgress&) = delete;

private:
    QList<QWidget*> editButtons() const {
        return {m_window.m_ui->cmdDelete, m_window.m_ui->cmdClear, m_window.m_ui->cmdSave};
    }
    frmMain& m_window;
    QList<bool> m_wasEnabled;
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
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void frmMain::connectControls() {
    connect(&m_store, &sites::HostsStore::totalSitesChanged, this, &frmMain::showTotalSites);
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
    m_ui->txtURL->installEventFilter(this);
    m_ui->txtComment->installEventFilter(this);
    m_ui->imgTell->installEventFilter(this);
}

void frmMain::setUpSiteList() {
    m_presentation = new SiteListPresentation(this);
    m_presentation->setSourceModel(&m_sites);
    m_ui->ListView1->setModel(m_presentation);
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
    m_sites.clear();
    m_store.Fill_List(m_sites);
    setListedSites(m_sites.count());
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
        setWindowTitle(
            QStringLiteral(
                "Ombrel Fleetpath XP v%1.%2.%3 - You MUST Be Connected When Adding Sites.")
                .arg(app::versionMajor)
                .arg(app::versionMinor)
                .arg(app::versionRevision));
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
        m_ui->ListView1->header()->setDefaultSectionSize(m_ui->ListView1->viewport()->width() / 3);
        proc.at(190);
        deleteUpdateLeftovers();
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

void frmMain::deleteUpdateLeftovers() {
    const QString folder = platform::programFolder();
    for (const char* leftover : {"fptupdate.exe", "Update.exe"}) {
        const QString path = files::resolve(folder, QString::fromLatin1(leftover));
        if (files::fileExists(path))
            files::remove(path);
    }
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
    Procedure proc(QStringLiteral("frmMain Form_Unload"));
    proc.run([&] {
        proc.at(110);
        // The update hand-off starts a downloaded update here once updates exist.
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
            const QString help =
                files::resolve(platform::programFolder(), QStringLiteral("Fleetpath.chm"));
            if (files::fileExists(help))
                modShellFileDisk::LaunchProgram(winId(), help, QString(), QString(),
                                                platform::SW_SHOWDEFAULT);
            else
                ShowMessage(
                    QStringLiteral("Fleetpath.chm was not found in your install directory."));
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

void frmMain::InitLights() {
    m_ui->cmdGetUpdateFull->setEnabled(false);
    m_ui->cmdGetUpdatePatch->setEnabled(false);
    for (QWidget* light :
         {static_cast<QWidget*>(m_ui->imgArrow1), static_cast<QWidget*>(m_ui->imgCheck1),
          static_cast<QWidget*>(m_ui->imgArrow2), static_cast<QWidget*>(m_ui->imgCheck2),
          static_cast<QWidget*>(m_ui->imgArrow3), static_cast<QWidget*>(m_ui->imgCheck3)})
        light->hide();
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

void frmMain::cmdBookmarksGO_Click() {
    // The bookmark import is not part of this release yet.
}

// ---- One site --------------------------------------------------------------------------

void frmMain::cmdSingleOK_Click() {
    if (m_adding)
        return;
    AddingInProgress adding(*this);
    sites::ICMP icmp;
    Procedure proc(QStringLiteral("frmMain cmdSingleOK_Click"));
    const auto finish = [&] { m_ui->lblWorking->hide(); };
    // After a failure the buttons come back, so that the user can try again.
    const auto release = [&] {
        finish();
        m_ui->cmdSingleOK->setEnabled(true);
        m_ui->cmdSE->setEnabled(true);
    };
    proc.run(
        [&] {
            proc.at(110);
            m_ui->lblWorking->show();
            sites::Pause(1000);
            proc.at(120);
            QString url = m_ui->txtURL->text();
            if (url.isEmpty() || url == sites::urlPrompt()) {
                ShowMessage(QStringLiteral("You must Enter An URL First."), true);
                return;
            }
            proc.at(130);
            m_ui->txtURL->setText(sites::cutPath(sites::dropScheme(url)));
            proc.at(140);
            m_ui->cmdSingleOK->setEnabled(false);
            m_ui->cmdSE->setEnabled(false);
            proc.at(150);
            // An empty or overlong name goes the not-found way without a look-up, so that
            // no line without an address is ever written.
            const QString name = sites::lookupName(m_ui->txtURL->text());
            bool answered = false;
            QString address = sites::ICMP::notFoundText();
            if (!name.isEmpty() && name.size() <= sites::ICMP::kMaxHostLength) {
                answered = icmp.DoPing(name);
                if (!icmp.LastIP().isEmpty())
                    address = icmp.LastIP();
            }
            proc.at(160);
            if (m_ui->txtComment->text().isEmpty())
                m_ui->txtComment->setText(QStringLiteral("Un-named"));
            proc.at(170);
            if (address == sites::ICMP::notFoundText()) {
                if (!answered) {
                    m_ui->txtURL->clear();
                    m_ui->txtComment->clear();
                }
                ShowMessage(QStringLiteral("IP Address: ") + address);
                m_ui->cmdSingleOK->setEnabled(true);
                m_ui->cmdSE->setEnabled(true);
                m_ui->txtURL->clear();
                m_ui->txtComment->clear();
                return;
            }
            proc.at(180);
            QString host = name;
            const QString comment = m_ui->txtComment->text();
            const bool added = m_store.Add_To_List(address, host, comment);
            proc.at(190);
            m_ui->txtURL->clear();
            m_ui->txtComment->clear();
            // A failed write was reported by Add_To_List itself; it is not announced as added.
            if (added)
                ShowMessage(QStringLiteral("Website Has Been Added!"), !answered);
            proc.at(200);
            m_ui->cmdSingleOK->setEnabled(true);
            m_ui->cmdSE->setEnabled(true);
        },
        release);
    finish();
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
    if (m_adding)
        return;
    Procedure proc(QStringLiteral("frmMain cmdDelete_Click"));
    proc.run([&] {
        proc.at(110);
        const QModelIndex current = m_ui->ListView1->currentIndex();
        if (m_sites.count() == 0 || !current.isValid() ||
            !m_ui->ListView1->selectionModel()->isRowSelected(current.row(), current.parent()))
            return;
        const int row = m_presentation->mapToSource(current).row();
        proc.at(120);
        const QString address =
            m_sites.data(m_sites.index(row, sites::SiteListModel::Dns)).toString();
        if (Ask(QStringLiteral("You sure you want to delete \"") + address +
                QStringLiteral("?\"")) == answerNo)
            return;
        proc.at(130);
        m_ui->cmdSave->setEnabled(true);
        m_sites.removeSite(row);
        proc.at(140);
        if (!m_store.Save_Urls(m_sites))
            return;
        proc.at(150);
        refillSiteList();
    });
}

void frmMain::cmdClear_Click() {
    if (m_adding)
        return;
    Procedure proc(QStringLiteral("frmMain cmdClear_Click"));
    proc.run([&] {
        proc.at(110);
        if (m_sites.count() == 0)
            return;
        proc.at(120);
        if (Ask(QStringLiteral("Are you sure you want to clear the entire list?")) == answerNo)
            return;
        proc.at(130);
        // The machine's own name lines stay, and are what the count then shows.
        const std::int32_t kept = sites::HostsFile::clear();
        proc.at(140);
        refillSiteList();
        proc.at(150);
        m_store.setTotalSites(kept);
    });
    clearQuestionAnswer();
}

void frmMain::cmdSave_Click() {
    if (m_adding)
        return;
    Procedure proc(QStringLiteral("frmMain cmdSave_Click"));
    proc.run([&] {
        proc.at(110);
        if (!m_store.Save_Urls(m_sites))
            return;
        proc.at(120);
        ShowMessage(QStringLiteral("Changes have been saved."));
        proc.at(130);
        setListedSites(m_sites.count());
    });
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
    if (m_adding)
        return;
    AddingInProgress adding(*this);
    sites::ICMP icmp;
    Procedure proc(QStringLiteral("frmMain cmdSE_Click"));
    proc.run([&] {
        proc.at(110);
        m_ui->lblWorking->show();
        sites::Pause(1000);
        proc.at(120);
        m_ui->cmdSingleOK->setEnabled(false);
        m_ui->cmdSE->setEnabled(false);
        m_ui->lblExample->hide();
        proc.at(130);
        frmSEDone& done = frmSEDone::Load();
        proc.at(140);
        for (const preset::PresetRow& row : preset::presetRows()) {
            const bool answered = icmp.DoPing(row.pingHost);
            m_ui->lblSE->setText(row.statusText);
            if (answered ||
                (icmp.LastIP() != sites::ICMP::notFoundText() && !icmp.LastIP().isEmpty())) {
                QString host = row.writtenHost;
                if (!m_store.Add_To_List(icmp.LastIP(), host, row.comment))
                    m_ui->lblSE->setText(row.failureText);
                else if (!row.resultLabel.isEmpty())
                    done.showResult(row.resultLabel);
            } else {
                m_ui->lblSE->setText(row.failureText);
            }
        }
        proc.at(150);
        done.showModeless();
        proc.at(160);
        m_ui->cmdSingleOK->setEnabled(true);
        m_ui->cmdSE->setEnabled(true);
        m_ui->lblWorking->hide();
        m_ui->lblSE->clear();
        m_ui->lblExample->show();
    });
}

// ---- Keys ------------------------------------------------------------------------------

void frmMain::Form_KeyDown(int key, int /*shift*/) {
    Procedure proc(QStringLiteral("frmMain Form_KeyDown"));
    proc.run([&] {
        proc.at(110);
        const int tab = selectedTab();
        // While a site is being added, the keys that stand for adding or editing wait.
        const bool adding = m_adding;
        if (key == kKeyEnter && !adding) {
            if (tab == SingleUrl)
                cmdSingleOK_Click();
            else if (tab == Bookmarks)
                cmdBookmarksGO_Click();
            else if (tab == EditUrls)
                cmdDelete_Click();
        } else if ((key == kKeyDelete || key == kKeyBackspace) && tab == EditUrls && !adding) {
            cmdDelete_Click();
        } else if (key == kKeyEscape) {
            proc.at(120);
            selectTab(SingleUrl);
            SelectAllText(m_ui->txtURL);
        }
    });
}

bool frmMain::keyPreview(QObject* watched, QEvent* event) {
    // The window sees each key once, as it reaches the focused control, before that control.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (widget != (focus && focus->window() == this ? focus : this))
        return false;
    // A key that a control ignores travels on to its parents: it is still the same key,
    // even when a handler moved the focus meanwhile.
    const auto* key = static_cast<QKeyEvent*>(event);
    const PreviewedKey previewed{key, key->timestamp(), key->key()};
    if (previewed == m_previewedKey)
        return false;
    m_previewedKey = previewed;
    Form_KeyDown(keyCode(*key), 0);
    return false;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPreview(watched, event);
    case QEvent::MouseButtonRelease:
        if (watched == m_ui->txtURL)
            txtURL_Click();
        else if (watched == m_ui->txtComment)
            txtComment_Click();
        else if (watched == m_ui->imgTell)
            imgTell_Click();
        return false;
    default:
        return false;
    }
}

} // namespace fp::ui
