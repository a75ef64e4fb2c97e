#pragma once

#include "platform/Replacement.h"
#include "sites/FileFingerprint.h"
#include "sites/HostsRequest.h"
#include "sites/SiteList.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace fp::platform::files {
class FileReader;
} // namespace fp::platform::files

namespace fp::sites {

// Rows of the hosts file, read from it or just written to it, and what the file then held.
struct FileRows {
    SiteList rows;
    FileFingerprint fingerprint;
};

// The system's hosts file: "Hosts" in the Windows directory. Outside the program's own
// writes it is read-only. Every operation opens and closes the file, but for the rows read from
// it, which keep it open for reading until they go; failures throw fp::RuntimeError.
namespace HostsFile {

// The file no longer holds what a write was decided on: another program changed it meanwhile,
// and nothing was written.
using FileChanged = platform::replacement::TargetChanged;

QString path();

// Creates an empty, read-only file when there is none; an existing file is left alone. What an
// interrupted save left is tidied first (also before every read, append and save).
void createIfMissing();

// The lines that are not empty and do not begin with "#", counted as the file streams past.
std::int32_t countSites();

// The rows of the file, read in one pass that finds the lines and takes the fingerprint; the
// file stays open for the rows to read their lines when they are shown or written.
FileRows read();
// The same, showing `visit` every line (without its line end) and its row as the pass reads it.
using LineVisitor = std::function<void(std::int32_t row, QByteArrayView line)>;
FileRows read(const LineVisitor& visit);

// Calls visit with each line of the file, without its line end, as the file streams past
// through a reused buffer; a line is handed over whole however the pieces fall.
void streamLines(const std::function<void(QByteArrayView line)>& visit);
// The same from a reader of the file, from where it stands.
void streamLines(platform::files::FileReader& reader,
                 const std::function<void(QByteArrayView line)>& visit);

// True when the file still holds what the fingerprint describes. Its stamp answers alone when
// it can; otherwise the file is read once for its digest, and a match lets the file's new
// stamp answer next time.
bool holds(FileFingerprint& fingerprint);

// Adds one SiteEntry, which ends the way the file's lines end. A file of up to 1,000 lines is
// appended to, with the read-only attribute lifted for the write; a last line without a line
// end is ended first, so the entry always starts a line of its own. In a larger file the entry
// goes near the top, where a resolver that stops at the first match ("multi off" in
// /etc/host.conf) finds it without reading the rest:
// right after the last SiteEntry among the first 1,000 lines, or else right after the file's
// leading comment, blank and loop-back lines; the file is then replaced as by a save, its
// first lines read up to that place and the rest streaming through. Only the first MiB or so
// is read to decide: a file whose first 1,000 lines do not fit in it is appended to. A file
// changed meanwhile by another program gets the entry on its new content.
void append(const QString& address, const QString& host, const QString& comment);

// Writes that the running user may not make (the system's hosts file of another owner) go
// through the privileged helper; the rest are made here. Every write holds the writers' lock
// (platform/WriteLock.h) for its whole span, and checks right before the file is replaced that
// no program that takes no lock changed it meanwhile.

// Replaces the file by the rows, atomically: at every moment it holds the old rows or the new,
// and it is read-only throughout. The content streams from the rows into the new file (kept
// lines straight from the file they were read from); it is built whole only as the helper's
// request. The returned rows are the lines as written, read from the new file when they are
// shown (it is not read back meanwhile). The file is written only while it still holds what
// `expected` describes (what the rows were read from): else FileChanged.
FileRows save(const SiteList& rows, const FileFingerprint& expected);
// The same with the content as it comes, written here (the helper's side of a save), while the
// file holds exactly the expected content.
void replaceWith(platform::replacement::Source& content, const HostsRequest::Expected& expected);

// Empties the file (never leaving it missing) but for the lines the machine needs for its
// own names (loop-back addresses with localhost-style names or the machine's host name),
// which keep their bytes; returns how many were kept. It is read-only afterwards.
std::int32_t clear();

// "Hosts.lit" beside the hosts file: the other list that a restore puts in its place.
QString otherListPath();
// Puts the other list's content in the hosts file's place in one step (the hosts file keeps
// its mode) and removes the other list's name.
void restoreOtherList();

// True when an interrupted write left something beside the hosts file (the file itself may be
// torn) that only the helper may put right, since the running user may not write there.
bool interruptedWriteNeedsHelper();
// Puts right what an interrupted write left, through the helper where it must be (see
// platform/Replacement.h for what is put back and what is kept).
void repairInterruptedWrite();

} // namespace HostsFile

} // namespace fp::sites
