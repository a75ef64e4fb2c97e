/*
 * Carries out one bookmark import run, from the GO press to the closing message. Press prepares
 * the tab and holds the window's busy state, then calls Run, which picks a reader by browser. For
 * Internet Explorer the reader walks the Favorites folder and reads each shortcut file line by
 * line, then adds the start page. The Netscape, Opera and Chromium readers fill m_items with URLs
 * and m_names with their names as parallel lists, then processCollected hands each one to the
 * filter. Files are read on a worker through offWindow, and each candidate passes to m_filter and
 * then to Reset, which counts it and shows progress. m_cancelFlag, set by Abort or by a closed
 * window, is checked between bookmarks and ends every loop.
 */
#include "import/ImportRun.h"

#include "errors/Procedure.h"
#include "import/ChromiumBookmarks.h"
#include "import/FavoritesSearch.h"
#include "import/ImportView.h"
#include "import/MozillaProfiles.h"
#include "import/NetscapeBookmarks.h"
#include "import/OperaHotlist.h"
#include "import/PlacesBookmarks.h"
#include "import/SupportedDomains.h"
#include "modules/CFileDialog.h"
#include "modules/ModRegistry.h"
#include "modules/modShellFileDisk.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "run/OffThread.h"
#include "run/Pause.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stop_token>

namespace fp::bookmarks {

namespace {

// The bound of every count in a run; raise, countOf and collectAll fail with Overflow here instead
// of wrapping.
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// Milliseconds IE_Add waits after showing the favorites' total, before counting starts.
constexpr std::int32_t kFavoritesPause = 500;
// The first half second of a run, before its button offers "Abort".
constexpr std::int32_t kStartPause = 500;

// Raises a 32-bit count, failing with "Overflow" rather than wrapping.
void raise(std::int32_t& count) {
    // At the bound the count is left unchanged and the error is thrown for the calling procedure
    // to report.
    if (count == kMaxCount)
        throw err::error(err::Overflow);
    ++count;
}

// List sizes are wider than 32 bits, so a list past the bound fails rather than being truncated.
std::int32_t countOf(const QStringList& list) {
    if (list.size() > kMaxCount)
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(list.size());
}

// What a collect pass gathered, and the failure that ended it early: what came before a
// malformed line is kept.
struct Gathered {
    QList<Bookmark> bookmarks;
    std::exception_ptr failure;
};

using Collect = void (*)(QByteArrayView, const std::function<void(Bookmark&&)>&);

// Runs on the worker. Catching here keeps what came before a failure, so readBookmarkFile can
// append those bookmarks before it rethrows the failure on the window's thread.
Gathered gather(const QByteArray& content, Collect collect) {
    Gathered gathered;
    try {
        collect(content,
                [&](Bookmark&& bookmark) { gathered.bookmarks.append(std::move(bookmark)); });
    } catch (...) {
        gathered.failure = std::current_exception();
    }
    return gathered;
}

// A Chromium file's bookmarks whose URLs no earlier browser gave, and every URL seen so far.
struct Unseen {
    QList<Bookmark> bookmarks;
    // Starts as the earlier set and gains each URL that is kept.
    QSet<QString> seen;
};

// The flags of the Open dialog: hide read-only, the file must exist, create prompt.
constexpr std::int32_t kOpenBookmarkFlags = 12292;
// Passed to CFileDialog unchanged for every browser, as is the size below.
constexpr std::int16_t kOpenBookmarkFilterIndex = 4;
constexpr std::int16_t kOpenBookmarkMaxFileSize = 2048;

} // namespace

// m_owner is the parent of the Open dialog and is the handle passed to the Favorites folder
// lookup.
ImportRun::ImportRun(ISiteSink& sink, IImportView& view, platform::WindowHandle owner)
    : m_filter(sink, view), m_view(view), m_owner(owner) {}

template <class Read> auto ImportRun::offWindow(Read&& read) {
    // runOffThread polls this while the worker reads. A window closed meanwhile sets the cancel
    // flag through stopIfClosed, and the returned flag tells the wait to give up.
    const auto giveUp = [this] {
        stopIfClosed();
        return m_cancelFlag;
    };
    using Result = decltype(run::runOffThread(std::forward<Read>(read), giveUp));
    // A run that is already cancelled starts no worker; callers test the empty result and read
    // nothing.
    if (m_cancelFlag)
        return Result();
    return run::runOffThread(std::forward<Read>(read), giveUp);
}

void ImportRun::Press() {
    // Each procedure's name and the numbers given to proc.at identify where a failure inside run
    // happened.
    Procedure proc(QStringLiteral("frmMain cmdBookmarksGO_Click"));
    proc.run([&] {
        proc.at(110);
        // A press while the button reads "Abort" aborts the current run and starts no new one.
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
        // A window closed during the first half second ends Press at once, with no run and no
        // closing message.
        if (!m_view.isOpen())
            return;
        proc.at(160);
        m_offersAbort = true;
        m_view.showAbortCaption(true);
        proc.at(170);
        const Browser browser = m_view.chosenBrowser();
        // Only Internet Explorer reads a Favorites folder; the other browsers get an empty path.
        const QString favorites = browser == Browser::InternetExplorer
                                      ? modShellFileDisk::GetShellFavoritesLocation(m_owner)
                                      : QString();
        proc.at(180);
        RunOutcome outcome = Run(browser, favorites);
        // An abort overrides whatever Run returned, so the closing message is always the cancelled
        // one. For example, a run that already added the start page still closes with "Cancelled
        // At Users Request.".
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
        // A window closed during the run gets no closing message.
        if (m_view.isOpen())
            m_view.tell(closingMessage(outcome));
        proc.at(210);
        m_view.showTotalSites();
        m_view.enableOtherTabs(true);
    });
}

void ImportRun::abortFromWindow() {
    // Only the display goes back to idle here. m_offersAbort and the button caption are reset by
    // Press after Run returns.
    Abort();
    m_view.showRunning(false);
    m_view.enableSupported(true);
    m_view.enableOtherTabs(true);
    // The busy state's progress caption is emptied before the window caption returns to the
    // standard one.
    m_view.busy().setProgressCaption({});
    m_view.setCaption(standardCaption());
}

void ImportRun::stopIfClosed() {
    // The check is skipped once the flag is set, so Abort runs at most once per run for a closed
    // window.
    if (!m_view.isOpen() && !m_cancelFlag)
        Abort();
}

RunOutcome ImportRun::Run(Browser browser, const QString& favoritesFolder) {
    // A nested call, let in by a wait of the running call, changes no state and reports
    // RunOutcome::No.
    if (m_running)
        return RunOutcome::No;
    m_running = true;
    m_cancelFlag = false;
    m_items.clear();
    m_names.clear();
    // Each run starts the filter again from the first domain.
    m_filter.DomainIndex = kFirstDomainIndex;
    m_outcome = RunOutcome::No;
    switch (browser) {
    case Browser::InternetExplorer: {
        m_source = BookmarkSource::InternetExplorer;
        // Only Internet Explorer clears the comment here. The other readers set it for every
        // bookmark in processCollected.
        m_filter.SiteComment.clear();
        // A copy is needed because FilesSearch may append "/" to the path it is given.
        QString folder = favoritesFolder;
        FilesSearch(folder, QStringLiteral("*.URL"));
        IE_Add();
        break;
    }
    case Browser::Netscape:
        m_source = BookmarkSource::Netscape;
        NS_Add(true);
        break;
    // m_source is left at None, so Reset counts against m_bookmarkTotal and the caption uses the
    // Opera text.
    case Browser::Opera:
        NS_Add(false);
        break;
    case Browser::Chromium:
        m_source = BookmarkSource::Chromium;
        Chromium_Add();
        break;
    }
    // Between runs the source is None, as the progress header describes.
    m_source = BookmarkSource::None;
    m_running = false;
    return m_outcome;
}

void ImportRun::Abort() {
    // The flag stays set until the next Run clears it. Emptying the collections also ends the
    // IE_Add and processCollected loops through their size checks.
    m_cancelFlag = true;
    Clear_Collection();
    m_source = BookmarkSource::None;
}

void ImportRun::Reset() {
    Procedure proc(QStringLiteral("frmMain Reset"));
    proc.run([&] {
        proc.at(110);
        // After a cancel no count or progress is shown; only the domain index goes back to the
        // start.
        if (m_cancelFlag) {
            m_filter.DomainIndex = kFirstDomainIndex;
            return;
        }
        proc.at(120);
        // Overflow thrown here is reported by this procedure, and no progress is shown for that
        // bookmark.
        raise(m_processedCount);
        proc.at(130);
        m_filter.DomainIndex = kFirstDomainIndex;
        proc.at(140);
        // Internet Explorer counts against the favorite files, plus one for the start page; the
        // other browsers count against the collected bookmarks.
        const std::int32_t total =
            m_source == BookmarkSource::InternetExplorer ? m_favoriteTotal : m_bookmarkTotal;
        // A favorite with several URLs counts each; the bar and the caption stop at the end.
        m_view.showProgress(std::min(m_processedCount, std::max(total, 0)),
                            progressCaption(m_source, m_processedCount, total));
        // Checked after every candidate, so closing the window stops the run before the next one.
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
        // An empty folder stays empty, so searchFiles searches nothing and the run has no
        // favorites.
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        proc.at(120);
        // Runs before each folder is listed. Pending events are processed so an Abort press or a
        // window closing can arrive, and the closed-window check follows.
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
        // For Internet Explorer, m_items holds the paths of the favorite files found, not URLs.
        m_favoriteTotal = countOf(m_items);
        m_view.showTotalBookmarks(m_favoriteTotal);
        proc.at(120);
        run::Pause(kFavoritesPause);
        proc.at(130);
        m_view.setProgressMax(m_favoriteTotal);
        m_processedCount = 0;
        proc.at(140);
        // The start page is read before the favorites are added and is added only after all of
        // them.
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
        // Reached only when the loop ran to its end. The early returns above leave the lambda, so
        // a cancelled run adds no start page.
        addStartPage(page);
    });
}

void ImportRun::addFavorite(const QString& path) {
    const QByteArray content = readBrowserFile(path, Found::ByUser);
    const QString comment = favoriteComment(path);
    // Each line that yields a URL is a separate candidate counted by Reset. Returning false stops
    // the lines once the run is cancelled.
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
    // A missing or blank start page adds nothing, and the outcome stays as it was.
    if (page.isEmpty() || page == QLatin1String("about:blank"))
        return;
    m_outcome = RunOutcome::StartPageAdded;
    m_filter.SiteComment = QStringLiteral("Homepage");
    stopIfClosed();
    m_view.progress(QStringLiteral("Adding Startpage: ") + page);
    // The start page counts as one more favorite. For example, 10 favorites become a total and bar
    // maximum of 11.
    raise(m_favoriteTotal);
    m_view.setProgressMax(m_favoriteTotal);
    m_filter.CurrentSite = startPageCandidate(page);
    filterAndCount();
}

void ImportRun::filterAndCount() {
    // The filter takes the candidate before Reset counts it and shows the progress.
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
    // Trailing slashes are stripped but a lone "/" is kept, so "C:/Opera/" becomes "C:/Opera". A
    // lone "/" is then emptied.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder == QLatin1String("/"))
        folder.clear();
    // The name is found without regard to case, as the system Opera was written for does.
    return platform::files::resolve(folder, QStringLiteral("Opera5.adr"));
}

QString ImportRun::netscapeBookmarkFile() {
    const QString file = inHome(".netscape/bookmarks.html");
    return platform::files::fileExists(file) ? file : QString();
}

namespace {

// Today's Opera's bookmarks, whose name the dialog's second filter offers.
bool isTodaysOperaFile(const QString& path) {
    // The last path segment is compared exactly and with case, so ".../Bookmarks" matches and
    // ".../bookmarks" does not.
    return path.section(QLatin1Char('/'), -1) == QLatin1String("Bookmarks");
}

} // namespace

QString ImportRun::askForBookmarkFile(Browser browser) {
    CFileDialog dialog;
    if (browser == Browser::Netscape) {
        dialog.setDefaultExt(QStringLiteral("htm"));
        dialog.setDialogTitle(
            QStringLiteral("Select Your Netscape Bookmark File: \"Bookmark.htm\""));
        // Firefox's and Chrome's exports end in ".html"; a Mozilla profile's places database
        // is taken too.
        dialog.setFilter(QStringLiteral("Bookmark.htm|*.htm;*.html;*.sqlite"));
    } else if (browser == Browser::Opera) {
        dialog.setDefaultExt(QStringLiteral("adr"));
        dialog.setDialogTitle(QStringLiteral("Select Your Opera Bookmark File"));
        // Today's Opera keeps its bookmarks in "Bookmarks", a file without an extension.
        dialog.setFilter(QStringLiteral("Opera5.adr|*.adr|Bookmarks|Bookmarks"));
    } else {
        dialog.setDialogTitle(QStringLiteral("Select Your Chromium Bookmark File: \"Bookmarks\""));
        dialog.setFilter(QStringLiteral("Bookmarks|Bookmarks"));
    }
    dialog.setFilterIndex(kOpenBookmarkFilterIndex);
    dialog.setFlags(kOpenBookmarkFlags);
    dialog.sethWndParent(m_owner);
    dialog.setMaxFileSize(kOpenBookmarkMaxFileSize);
    // A dismissed dialog gives an empty path, which callers take as a cancelled run.
    return dialog.Show(true) ? dialog.FileName() : QString();
}

void ImportRun::NS_Add(bool netscape) {
    Procedure proc(QStringLiteral("frmMain NS_Add"));
    proc.run([&] {
        proc.at(110);
        const QString file = netscape ? netscapeBookmarkFile() : operaBookmarkFile();
        if (!file.isEmpty()) {
            proc.at(120);
            // Two passes over one file: the first appends its bookmarks to the collections, and
            // the second processes all of them if the file holds at least one entry.
            if (netscape) {
                NS_GetUrls(true, file, Found::InHome);
                NS_GetUrls(false, file, Found::InHome);
            } else {
                Opera_GetUrls(true, file);
                Opera_GetUrls(false, file);
            }
            return;
        }
        proc.at(130);
        // The browser's own bookmarks, where today's browsers of its line keep them.
        const std::optional<QString> own = offWindow([netscape](std::stop_token) {
            return netscape ? findPlacesDatabase() : findOperaBookmarkFile();
        });
        if (!own)
            return;
        if (!own->isEmpty()) {
            proc.at(140);
            if (netscape)
                Places_GetUrls(*own, Found::InHome);
            else
                Chromium_GetUrls(*own, Found::InHome, {});
            processCollected();
            return;
        }
        proc.at(150);
        const QString chosen = askForBookmarkFile(netscape ? Browser::Netscape : Browser::Opera);
        if (chosen.isEmpty()) {
            m_outcome = RunOutcome::Cancelled;
            return;
        }
        proc.at(160);
        // For Opera, a chosen file named "Bookmarks" is read as Chromium's format; any other name
        // is read as a hotlist.
        if (!netscape && isTodaysOperaFile(chosen)) {
            Chromium_GetUrls(chosen, Found::ByUser, {});
            processCollected();
        } else if (!netscape) {
            Opera_GetUrls(true, chosen);
            Opera_GetUrls(false, chosen);
        } else if (chosen.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive)) {
            Places_GetUrls(chosen, Found::ByUser);
            processCollected();
        } else {
            NS_GetUrls(true, chosen);
            NS_GetUrls(false, chosen);
        }
    });
}

void ImportRun::Chromium_Add() {
    Procedure proc(QStringLiteral("frmMain Chromium_Add"));
    proc.run([&] {
        proc.at(110);
        const std::optional<QStringList> installed =
            offWindow([](std::stop_token) { return findChromiumBookmarkFiles(); });
        if (!installed)
            return;
        QStringList files = *installed;
        // Files found in profiles are read as InHome; a file from the dialog is read as ByUser.
        Found found = Found::InHome;
        if (files.isEmpty()) {
            proc.at(120);
            const QString chosen = askForBookmarkFile(Browser::Chromium);
            if (chosen.isEmpty()) {
                m_outcome = RunOutcome::Cancelled;
                return;
            }
            files.append(chosen);
            found = Found::ByUser;
        }
        proc.at(130);
        // Carried from file to file, so a URL found in several profiles is kept only from the
        // first file that holds it.
        QSet<QString> earlier;
        for (const QString& file : files)
            earlier = Chromium_GetUrls(file, found, earlier);
        proc.at(140);
        processCollected();
    });
}

void ImportRun::Places_GetUrls(const QString& path, Found found) {
    Procedure proc(QStringLiteral("frmMain Places_GetUrls"));
    proc.run([&] {
        proc.at(110);
        // The stop token goes to the reader so it can stop its work.
        std::optional<QList<Bookmark>> bookmarks = offWindow([path, found](std::stop_token stop) {
            return readPlacesDatabase(path, found, {}, std::move(stop));
        });
        proc.at(120);
        if (bookmarks)
            collectAll(*std::move(bookmarks));
    });
}

QSet<QString> ImportRun::Chromium_GetUrls(const QString& path, Found found,
                                          const QSet<QString>& earlier) {
    // Starts as `earlier`, so a cancelled or failing read returns it unchanged.
    QSet<QString> seen = earlier;
    Procedure proc(QStringLiteral("frmMain Chromium_GetUrls"));
    proc.run([&] {
        proc.at(110);
        // The filtering and the building of the new set run on the worker, which works on its own
        // copy of earlier.
        std::optional<Unseen> unseen = offWindow([path, found, earlier](std::stop_token stop) {
            Unseen read{readChromiumBookmarks(path, found, std::move(stop)), earlier};
            if (!earlier.isEmpty())
                read.bookmarks.removeIf(
                    [&](const Bookmark& bookmark) { return earlier.contains(bookmark.url); });
            for (const Bookmark& bookmark : read.bookmarks)
                read.seen.insert(bookmark.url);
            return read;
        });
        proc.at(120);
        if (!unseen)
            return;
        collectAll(std::move(unseen->bookmarks));
        seen = std::move(unseen->seen);
    });
    return seen;
}

void ImportRun::collectAll(QList<Bookmark>&& bookmarks) {
    if (bookmarks.isEmpty())
        return;
    // Checked before anything is appended, so an overflow leaves both collections as they were.
    if (bookmarks.size() > kMaxCount - m_items.size())
        throw err::error(err::Overflow);
    m_items.reserve(m_items.size() + bookmarks.size());
    m_names.reserve(m_names.size() + bookmarks.size());
    for (Bookmark& bookmark : bookmarks) {
        m_items.append(std::move(bookmark.url));
        m_names.append(std::move(bookmark.name));
    }
    m_bookmarkTotal = countOf(m_items);
    m_view.showTotalBookmarks(m_bookmarkTotal);
}

void ImportRun::readBookmarkFile(Procedure& proc, bool collect, const QString& path, Found found,
                                 EntryCollector collectEntries, bool (*holdsOne)(QByteArrayView)) {
    proc.at(110);
    const std::optional<QByteArray> content =
        offWindow([path, found](std::stop_token) { return readBrowserFile(path, found); });
    if (!content)
        return;
    proc.at(120);
    if (collect) {
        // A failure midway still delivers the bookmarks read before it. They are appended first,
        // and then the failure is rethrown for the procedure to report.
        std::optional<Gathered> gathered = offWindow([content, collectEntries](std::stop_token) {
            return gather(*content, collectEntries);
        });
        if (!gathered)
            return;
        collectAll(std::move(gathered->bookmarks));
        if (gathered->failure)
            std::rethrow_exception(gathered->failure);
    } else if (offWindow([content, holdsOne](std::stop_token) {
                   return holdsOne(*content);
               }).value_or(false)) {
        processCollected();
    }
}

void ImportRun::NS_GetUrls(bool collect, const QString& path, Found found) {
    Procedure proc(QStringLiteral("frmMain NS_GetUrls"));
    proc.run([&] {
        readBookmarkFile(
            proc, collect, path, found, collectNetscapeLinks,
            [](QByteArrayView content) { return firstNetscapeLink(content).has_value(); });
    });
}

void ImportRun::Opera_GetUrls(bool collect, const QString& path, Found found) {
    Procedure proc(QStringLiteral("frmMain Opera_GetUrls"));
    proc.run(
        [&] { readBookmarkFile(proc, collect, path, found, collectOperaEntries, hasOperaEntry); });
}

void ImportRun::processCollected() {
    // The total is fixed before the loop; a collection emptied by Abort ends the loop through the
    // size check below.
    m_bookmarkTotal = countOf(m_items);
    m_view.showTotalBookmarks(m_bookmarkTotal);
    m_view.setProgressMax(m_bookmarkTotal);
    m_processedCount = 0;
    for (std::int32_t i = 0; i < m_bookmarkTotal; ++i) {
        if (m_cancelFlag || i >= m_items.size())
            return;
        // value gives an empty comment where the names run short of the items.
        m_filter.SiteComment = m_names.value(i);
        m_filter.CurrentSite = candidateFromUrl(m_items.at(i));
        filterAndCount();
    }
}

} // namespace fp::bookmarks
