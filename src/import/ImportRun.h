#pragma once

#include "import/BookmarkText.h"
#include "import/BrowserFiles.h"
#include "import/CandidateFilter.h"
#include "import/ImportProgress.h"
#include "platform/WindowHandle.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace fp {
class Procedure;
} // namespace fp

namespace fp::bookmarks {

class ISiteSink;
class IImportView;

// The import's state and procedures, owned by the main window for as long as it lives. The
// window's button handler calls Press; everything the run shows goes through the view.
//
// Each procedure reports its own failures through the ErrorHandler and returns normally. The
// browsers' files are read off the window's thread (see offWindow); everything else runs on it.
class ImportRun {
public:
    ImportRun(ISiteSink& sink, IImportView& view, platform::WindowHandle owner = 0);

    // A press of the GO button. Idle, it starts a run of the browser that the window chooses:
    // the tab shows the run, the window's busy state is held, and half a second later the
    // button offers "Abort"; the run ends with its closing message and the tab at rest. While
    // the button offers "Abort" (the press arrives in one of the run's waits) it aborts the
    // run. A press in the first half second, or while another run holds the window, starts
    // nothing.
    void Press();
    // True from the end of the first half second to the end of the run: the button reads
    // "Abort".
    bool offersAbort() const { return m_offersAbort; }

    // Runs one browser's import from empty collections, the cancel flag cleared: the
    // Favorites folder is used by Internet Explorer only (empty: no favorites). Returns how
    // the run ended. A call made while a run is going on (a press let
    // in by a wait of the first run) is ignored and returns RunOutcome::No.
    RunOutcome Run(Browser browser, const QString& favoritesFolder);
    bool running() const { return m_running; }

    // The user pressed "Abort": the run stops before its next bookmark (the one being added
    // is finished first); the collections are emptied now. The flag stays set until the
    // next run starts.
    void Abort();
    bool CancelFlag() const { return m_cancelFlag; }

    // Counts one processed bookmark and shows the progress; called after every candidate.
    void Reset();
    // Empties BookmarkItems and BookmarkNames.
    void Clear_Collection();

    // The readers, under the names the error reports use.
    void FilesSearch(QString& folder, const QString& pattern);
    void IE_Add();
    // Netscape: the Netscape bookmark file, else the default Mozilla profile's places
    // database, else the file the user chooses. Opera: the hotlist that the registry leads to,
    // else Opera's own bookmarks (Chromium's format), else the file the user chooses.
    void NS_Add(bool netscape);
    // `found` says whether a link may lead the read out of the home folder.
    void NS_GetUrls(bool collect, const QString& path, Found found = Found::ByUser);
    void Opera_GetUrls(bool collect, const QString& path, Found found = Found::ByUser);
    // The browsers built on Chromium: the bookmarks of each one's profile, a URL read from one
    // browser left out of those read after it; the file the user chooses when none is there.
    void Chromium_Add();
    // Collect the bookmarks of a places database, or of a Chromium "Bookmarks" file leaving
    // out the URLs in `earlier`; the latter returns `earlier` with the URLs it read.
    void Places_GetUrls(const QString& path, Found found);
    QSet<QString> Chromium_GetUrls(const QString& path, Found found, const QSet<QString>& earlier);

    // The bookmark file a Netscape run reads first: Netscape's own bookmarks.html in its
    // settings folder below the home; empty when there is none.
    static QString netscapeBookmarkFile();
    // The bookmark file an Opera run reads: Opera5.adr in the folder that the registry names
    // for Opera's program; empty when it names none.
    static QString operaBookmarkFile();
    // The start page that an Internet Explorer run adds last; empty when there is none.
    static QString startPage();

    CandidateFilter& filter() { return m_filter; }
    const QStringList& BookmarkItems() const { return m_items; }
    const QStringList& BookmarkNames() const { return m_names; }
    std::int32_t ProcessedCount() const { return m_processedCount; }
    std::int32_t FavoriteTotal() const { return m_favoriteTotal; }
    std::int32_t BookmarkTotal() const { return m_bookmarkTotal; }
    BookmarkSource Source() const { return m_source; }
    RunOutcome Outcome() const { return m_outcome; }

private:
    // The display goes back to idle at once; the run stops before its next bookmark and ends
    // itself (the button keeps "Abort" until then).
    void abortFromWindow();
    // A window closed during a run stops it before its next bookmark.
    void stopIfClosed();
    // Reads a browser's files on a worker thread while the window keeps answering (the run's
    // progress shown, Abort working); nothing once the user aborted or closed the window
    // meanwhile. A failure of the reading is thrown here, for the procedure to report.
    template <class Read> auto offWindow(Read&& read);
    // Appends the bookmarks of one file to the collections and shows their total.
    void collectAll(QList<Bookmark>&& bookmarks);
    // A bookmark file of one kind (Netscape's or Opera's), read off the window's thread in the
    // procedure `proc`: with `collect` its bookmarks join the collections, else the collected
    // bookmarks are processed once the file is found to hold one.
    using EntryCollector = void (*)(QByteArrayView, const std::function<void(Bookmark&&)>&);
    void readBookmarkFile(Procedure& proc, bool collect, const QString& path, Found found,
                          EntryCollector collectEntries, bool (*holdsOne)(QByteArrayView));
    // The Open dialog for a bookmark file of the browser; the chosen path, or empty.
    QString askForBookmarkFile(Browser browser);
    void processCollected();
    void addFavorite(const QString& path);
    void addStartPage(const QString& page);
    // Hands CurrentSite to the filter and counts it.
    void filterAndCount();

    CandidateFilter m_filter;
    IImportView& m_view;
    platform::WindowHandle m_owner;
    bool m_running = false;
    bool m_offersAbort = false;
    bool m_cancelFlag = false;
    RunOutcome m_outcome = RunOutcome::No;
    BookmarkSource m_source = BookmarkSource::None;
    std::int32_t m_processedCount = 0;
    std::int32_t m_favoriteTotal = 0;
    std::int32_t m_bookmarkTotal = 0;
    QStringList m_items;
    QStringList m_names;
};

} // namespace fp::bookmarks
