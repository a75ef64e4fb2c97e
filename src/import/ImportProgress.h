#pragma once

#include "run/RunView.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace fp::bookmarks {

// The browser whose bookmarks a run adds.
enum class Browser { InternetExplorer, Netscape, Opera };

// The source of the run being counted: it picks the total and the caption's text. An Opera
// run counts as None, as the time between runs does.
enum class BookmarkSource { None, InternetExplorer, Netscape };

// How a run ended, which picks its closing message.
enum class RunOutcome {
    No,             // nothing special
    StartPageAdded, // Internet Explorer's start page was added too
    Cancelled,      // no Netscape or Opera bookmark file was found or chosen
};

// The share of the run done, rounded down to two decimals and written in its shortest form
// with the locale's decimal separator ("33.33", "12.5", "100"); never above 100, and "0"
// while nothing is to be counted.
QString percentText(std::int64_t processed, std::int64_t total,
                    const QLocale& locale = QLocale::system());

// The window caption while a run counts: "Ombrel Fleetpath XP v3.0.0 - Processing IE URLS:  [
// 33.33% ] Done." (without the break).
QString progressCaption(BookmarkSource source, std::int64_t processed, std::int64_t total,
                        const QLocale& locale = QLocale::system());

// The window caption after a run.
QString standardCaption();

// The message that closes a run: frmInfo for a cancelled one, else frmDone with its text
// centred.
run::Message closingMessage(RunOutcome outcome);

} // namespace fp::bookmarks
