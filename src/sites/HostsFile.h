#pragma once

#include "sites/SiteList.h"

#include <QString>

#include <cstdint>

namespace fp::platform::replacement {
class Source;
} // namespace fp::platform::replacement

namespace fp::sites {

// The system's hosts file: "Hosts" in the Windows directory. Outside the program's own
// writes it is read-only. Every operation opens and closes the file; failures throw
// fp::RuntimeError.
namespace HostsFile {

QString path();

// Creates an empty, read-only file when there is none; an existing file is left alone. What an
// interrupted save left is tidied first (also before every read, append and save).
void createIfMissing();

// The lines that are not empty and do not begin with "#".
std::int32_t countSites();

SiteList read();

// Appends one SiteEntry with the read-only attribute lifted for the write. A last line
// without a line end is ended first, so the entry always starts a line of its own.
void append(const QString& address, const QString& host, const QString& comment);

// Writes that the running user may not make (the system's hosts file of another owner) go
// through the privileged helper; the rest are made here.

// Replaces the file by the rows, atomically: at every moment it holds the old rows or the new,
// and it is read-only throughout.
void save(const SiteList& rows);
// The same with the content as it comes, written here (the helper's side of a save).
void replaceWith(platform::replacement::Source& content);

// Empties the file (never leaving it missing) but for the lines the machine needs for its
// own names (loop-back addresses with localhost-style names or the machine's host name);
// returns how many were kept. It is read-only afterwards.
std::int32_t clear();

// "Hosts.lit" beside the hosts file: the other list that a restore puts in its place.
QString otherListPath();
// Gives the other list the hosts file's name, replacing the hosts file in one step.
void restoreOtherList();

// True when an interrupted write left something beside the hosts file (the file itself may be
// torn) that only the helper may put right, since the running user may not write there.
bool interruptedWriteNeedsHelper();
// Puts right what an interrupted write left, through the helper where it must be (see
// platform/Replacement.h for what is put back and what is kept).
void repairInterruptedWrite();

} // namespace HostsFile

} // namespace fp::sites
