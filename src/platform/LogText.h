#pragma once

#include <QString>
#include <QStringView>

// Text that goes into a log (the system's journal, the error log) from outside the program: a
// request's host, a failure's description. Escaped so that it can never start a line of its
// own or drive a terminal that shows the log, and bounded so that one field cannot flood it.
namespace fp::platform {

// The most characters a field of a log line takes, its escapes included.
inline constexpr qsizetype kLogFieldBound = 256;

// The text with every control character written out: "\n", "\r" and "\t" for those three,
// "\xHH" for the others (C0, DEL and C1). Everything else, a backslash included, stays, so
// that escaped text comes through a second escape unchanged.
QString escapeControls(QStringView text);

// The escaped text cut to at most `bound` characters, never inside an escape or a character
// outside the basic plane, with "…" after it when something was cut.
QString logField(QStringView text, qsizetype bound = kLogFieldBound);

} // namespace fp::platform
