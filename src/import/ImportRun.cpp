#include "import/ImportRun.h"

#include "errors/Procedure.h"
#include "import/FavoritesSearch.h"
#include "import/ImportView.h"
#include "import/NetscapeBookmarks.h"
#include "import/OperaHotlist.h"
#include "import/SupportedDomains.h"
#include "modules/CFileDialog.h"
#include "modules/ModRegistry.h"
#include "modules/modShellFileDisk.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "run/Pause.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace fp::bookmarks {

namespace {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kFavoritesPause = 500;
// The first half second of a run, before its button offers "Abort".
constexpr std::int32_t kStartPause = 500;

// Raises a 32-bit count, failing with "Overflow" rather than wrapping.
void raise(std::int32_t& count) {
    if (count == kMaxCount)
        throw err::error(err::Overflow);
    ++count;
}

std::int32_t countOf(const QStringList& list) {
    if (list.size() > kMaxCount)
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(list.size());
}

// The flags of the Open dialog: hide read-only, the file must exist, create prompt.
constexpr std::int32_t kOpenBookmarkFlags = 12292;
constexpr std::int16_t kOpenBookmarkFilterIndex = 4;
constexpr std::int16_t kOpenBookmarkMaxFileSize = 2048;

} // namespace

ImportRun::ImportRun(ISiteSink& sink, IImportView& view, platform::WindowHandle owner)
    : m_filter(sink, view), m_view(view), m_owner(owner) {}

void ImportRun::Press() {
    Procedure proc(QStringLiteral("frmMain cmdBookmarksGO_Click"));
    proc.run([&] {
        proc.at(110);
        if (m_offersAbort) {
            proc.at(120);
            abortFromWindow();
            return;
        }
        // A press let in by the wait of another run (this one's first half second included)
        // starts nothing.
        std::optional<run::BusyState::Hold> busy(std::in_place, m_view.busy());
        if (!busy->entered())
            return;
        proc.at(130);
        Clear_Collection();
        proc.at(140);
        m_view.progress(QStringLiteral("Preparing ..."));
        m_view.showRunning(true);
        m_view.enableOtherTabs(false);
        m_view.enableSupported(false);
        proc.at(150);
        run::Pause(kStartPause);
        if (!m_view.isOpen())
            return;
        proc.at(160);
        m_offersAbort = true;
        m_view.showAbortCaption(true);
        proc.at(170);
        const Browser browser = m_view.chosenBrowser();
        const QString favorites = browser == Browser::InternetExplorer
                                      ? modShellFileDisk::GetShellFavoritesLocation(m_owner)
                                      : QString();
        proc.at(180);
        RunOutcome outcome = Run(browser, favorites);
        if (m_cancelFlag)
            outcome = RunOutcome::Cancelled;
        proc.at(190);
        m_view.showRunning(false);
        m_view.showTotalBookmarks(0);
        m_offersAbort = false;
        m_view.showAbortCaption(false);
        m_view.enableSupported(true);
        proc.at(200);
        // The run ends here; the caption after it is the import's own.
        busy.reset();
        m_view.setCaption(standardCaption());
        if (m_view.isOpen())
            m_view.tell(closingMessage(outcome));
        proc.at(210);
        m_view.showTotalSites();
        m_view.enableOtherTabs(true);
    });
}

void ImportRun::abortFromWindow() {
    Abort();
    m_view.showRunning(false);
    m_view.enableSupported(true);
    m_view.enableOtherTabs(true);
    m_view.busy().setProgressCaption({});
    m_view.setCaption(standardCaption());
}

void ImportRun::stopIfClosed() {
    if (!m_view.isOpen() && !m_cancelFlag)
        Abort();
}

RunOutcome ImportRun::Run(Browser browser, const QString& favoritesFolder) {
    if (m_running)
        return RunOutcome::No;
    m_running = true;
    m_cancelFlag = false;
    m_items.clear();
    m_names.clear();
    m_filter.DomainIndex = kFirstDomainIndex;
    m_outcome = RunOutcome::No;
    switch (browser) {
    case Browser::InternetExplorer: {
        m_source = BookmarkSource::InternetExplorer;
        m_filter.SiteComment.clear();
        QString folder = favoritesFolder;
        FilesSearch(folder, QStringLiteral("*.URL"));
        IE_Add();
        break;
    }
    case Browser::Netscape:
        m_source = BookmarkSource::Netscape;
        NS_Add(true);
        break;
    case Browser::Opera:
        NS_Add(false);
        break;
    }
    m_source = BookmarkSource::None;
    m_running = false;
    return m_outcome;
}

void ImportRun::Abort() {
    m_cancelFlag = true;
    Clear_Collection();
    m_source = BookmarkSource::None;
}

void ImportRun::Reset() {
    Procedure proc(QStringLiteral("frmMain Reset"));
    proc.run([&] {
        proc.at(110);
        if (m_cancelFlag) {
            m_filter.DomainIndex = kFirstDomainIndex;
            return;
        }
        proc.at(120);
        raise(m_processedCount);
        proc.at(130);
        m_filter.DomainIndex = kFirstDomainIndex;
        proc.at(140);
        const std::int32_t total =
            m_source == BookmarkSource::InternetExplorer ? m_favoriteTotal : m_bookmarkTotal;
        // A favorite with several URLs counts each; the bar and the caption stop at the end.
        m_view.showProgress(std::min(m_processedCount, std::max(total, 0)),
                            progressCaption(m_source, m_processedCount, total));
        stopIfClosed();
    });
}

void ImportRun::Clear_Collection() {
    Procedure proc(QStringLiteral("frmMain Clear_Collection"));
    proc.run([&] {
        proc.at(110);
        m_items.clear();
        proc.at(120);
        m_names.clear();
    });
}

void ImportRun::FilesSearch(QString& folder, const QString& pattern) {
    Procedure proc(QStringLiteral("frmMain FilesSearch"));
    proc.run([&] {
        proc.at(110);
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        proc.at(120);
        searchFiles(folder, pattern, m_items, [this] {
            m_view.processEvents();
            stopIfClosed();
        });
    });
}

void ImportRun::IE_Add() {
    Procedure proc(QStringLiteral("frmMain IE_Add"));
    proc.run([&] {
        proc.at(110);
        m_favoriteTotal = countOf(m_items);
        m_view.showTotalBookmarks(m_favoriteTotal);
        proc.at(120);
        run::Pause(kFavoritesPause);
        proc.at(130);
        m_view.setProgressMax(m_favoriteTotal);
        m_processedCount = 0;
        proc.at(140);
        const QString page = startPage();
        proc.at(150);
        for (std::int32_t i = 0; i < m_favoriteTotal; ++i) {
            // An Abort empties the list, so its length is checked as well as the flag.
            if (m_cancelFlag || i >= m_items.size())
                return;
            addFavorite(m_items.at(i));
            if (m_cancelFlag)
                return;
        }
        proc.at(160);
        addStartPage(page);
    });
}

void ImportRun::addFavorite(const QString& path) {
    const QByteArray content = readBookmarkFile(path);
    const QString comment = favoriteComment(path);
    forEachLine(content, [&](QByteArrayView line) {
        m_filter.SiteComment = comment;
        if (const std::optional<QString> url = shortcutUrl(line)) {
            m_filter.CurrentSite = candidateFromUrl(*url);
            filterAndCount();
        }
        return !m_cancelFlag;
    });
}

void ImportRun::addStartPage(const QString& page) {
    if (page.isEmpty() || page == QLatin1String("about:blank"))
        return;
    m_outcome = RunOutcome::StartPageAdded;
    m_filter.SiteComment = QStringLiteral("Homepage");
    stopIfClosed();
    m_view.progress(QStringLiteral("Adding Startpage: ") + page);
    raise(m_favoriteTotal);
    m_view.setProgressMax(m_favoriteTotal);
    m_filter.CurrentSite = startPageCandidate(page);
    filterAndCount();
}

void ImportRun::filterAndCount() {
    m_filter.enterCandidate();
    Reset();
}

QString ImportRun::startPage() {
    return ModRegistry::registryValueToText(ModRegistry::RegistryGetKeyValue(
        platform::HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"),
        QStringLiteral("Start Page")));
}

QString ImportRun::operaBookmarkFile() {
    QString folder = ModRegistry::registryValueToText(ModRegistry::RegistryGetKeyValue(
        platform::HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe"),
        QStringLiteral("Path")));
    if (folder.isEmpty())
        return {};
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder == QLatin1String("/"))
        folder.clear();
    // The name is found without regard to case, as the system Opera was written for does.
    return platform::files::resolve(folder, QStringLiteral("Opera5.adr"));
}

void ImportRun::NS_Add(bool netscape) {
    Procedure proc(QStringLiteral("frmMain NS_Add"));
    proc.run([&] {
        proc.at(110);
        QString file = netscape ? QString() : operaBookmarkFile();
        proc.at(120);
        if (file.isEmpty()) {
            CFileDialog dialog;
            if (netscape) {
                dialog.setDefaultExt(QStringLiteral("htm"));
                dialog.setDialogTitle(
                    QStringLiteral("Select Your Netscape Bookmark File: \"Bookmark.htm\""));
                // Firefox's and Chrome's exports end in ".html".
                dialog.setFilter(QStringLiteral("Bookmark.htm|*.htm;*.html"));
            } else {
                dialog.setDefaultExt(QStringLiteral("adr"));
                dialog.setDialogTitle(QStringLiteral("Select Your Opera Bookmark File"));
                dialog.setFilter(QStringLiteral("Opera5.adr|*.adr"));
            }
            dialog.setFilterIndex(kOpenBookmarkFilterIndex);
            dialog.setFlags(kOpenBookmarkFlags);
            dialog.sethWndParent(m_owner);
            dialog.setMaxFileSize(kOpenBookmarkMaxFileSize);
            if (dialog.Show(true))
                file = dialog.FileName();
        }
        proc.at(130);
        if (file.isEmpty()) {
            m_outcome = RunOutcome::Cancelled;
            return;
        }
        proc.at(140);
        if (netscape) {
            NS_GetUrls(true, file);
            NS_GetUrls(false, file);
        } else {
            Opera_GetUrls(true, file);
            Opera_GetUrls(false, file);
        }
    });
}

void ImportRun::collect(Bookmark&& bookmark) {
    if (m_items.size() >= kMaxCount)
        throw err::error(err::Overflow);
    m_items.append(std::move(bookmark.url));
    m_names.append(std::move(bookmark.name));
    m_bookmarkTotal = countOf(m_items);
    m_view.showTotalBookmarks(m_bookmarkTotal);
}

void ImportRun::NS_GetUrls(bool collect, const QString& path) {
    Procedure proc(QStringLiteral("frmMain NS_GetUrls"));
    proc.run([&] {
        proc.at(110);
        const QByteArray content = readBookmarkFile(path);
        proc.at(120);
        if (collect)
            collectNetscapeLinks(content,
                                 [this](Bookmark&& link) { this->collect(std::move(link)); });
        else if (firstNetscapeLink(content))
            processCollected();
    });
}

void ImportRun::Opera_GetUrls(bool collect, const QString& path) {
    Procedure proc(QStringLiteral("frmMain Opera_GetUrls"));
    proc.run([&] {
        proc.at(110);
        const QByteArray content = readBookmarkFile(path);
        proc.at(120);
        if (collect)
            collectOperaEntries(content,
                                [this](Bookmark&& entry) { this->collect(std::move(entry)); });
        else if (hasOperaEntry(content))
            processCollected();
    });
}

void ImportRun::processCollected() {
    m_bookmarkTotal = countOf(m_items);
    m_view.showTotalBookmarks(m_bookmarkTotal);
    m_view.setProgressMax(m_bookmarkTotal);
    m_processedCount = 0;
    for (std::int32_t i = 0; i < m_bookmarkTotal; ++i) {
        if (m_cancelFlag || i >= m_items.size())
            return;
        m_filter.SiteComment = m_names.value(i);
        m_filter.CurrentSite = candidateFromUrl(m_items.at(i));
        filterAndCount();
    }
}

} // namespace fp::bookmarks
