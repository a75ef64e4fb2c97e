#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

// What the file layer and the replacement engine of the system backend share: paths as the
// system takes them, failures named after an errno, whole reads and writes on descriptors, and
// opening what must be a regular file without ever blocking on something else.
namespace fp::platform::files::posix {

QByteArray native(const QString& path);

[[noreturn]] void fail(const QString& path, int code = errno);
// Something that is not a regular file where one is needed (error 75).
[[noreturn]] void failNotRegular(const QString& path);

QString folderOf(const QString& path);
QString nameOf(const QString& path);

// True when an errno says that a folder takes no new files (no right to write it, or a
// read-only file system).
bool refusesNewFiles(int code);

// Writes every byte; returns 0 or the errno of the failing write.
int writeAll(int fd, const char* data, qsizetype size);
// Reads up to `capacity` bytes (fewer only at the end); returns the count, 0 at the end, or -1
// with errno set.
qsizetype readFull(int fd, char* buffer, qsizetype capacity);

// The native name of a target in its folder (for the calls relative to a held folder).
QByteArray nativeName(const Target& target);

// The status of what a target names: its links followed for a path; for a held target, the
// name in its folder itself (a symbolic link is seen as one). False, with errno, when nothing.
bool statTarget(const Target& target, struct stat& info);
// Changes the mode of what a target names by its name (for a file nobody may open): a held name
// only while it is no symbolic link. False, with errno, on a failure.
bool changeMode(const Target& target, mode_t mode);
// Opens what a target names; a symbolic link at a held target's name is never followed
// (ELOOP). Returns the descriptor, or -1 with errno.
int openTarget(const Target& target, int flags, mode_t mode = 0644);

// Opens a file that must be a regular one. The target is looked at first, so that a pipe, a
// device, a folder or a link at a held name is refused without being opened at all, and the
// open descriptor is checked again, so that nothing put there in between is read or written.
// The open never blocks (a pipe without a writer would wait forever).
FileHandle openRegular(const Target& target, int flags, mode_t mode = 0644);
// The status of an open descriptor that must be a regular file.
struct stat statRegular(int fd, const QString& path);

// The mode a file gets from the attribute values (see files::setAttributes).
mode_t modeWith(mode_t mode, int attributes);

// The file a path stands for: symbolic links are followed to their last target, which need
// not exist yet.
QString followLinks(QString path);

// Opens a folder for the calls relative to it (readable where the user may list it, else for
// names alone); -1 with errno. `withoutLinks`: no symbolic link on the way is followed (ELOOP).
int openFolder(const QString& folder, bool withoutLinks);

// The file that a path's symbolic links lead to, held in its own folder (the links on the way
// to that folder are followed, as the user's own); a target held already is given back as it
// is. Where the folder cannot be opened, the file's path alone, with errno set.
Target heldInItsFolder(const Target& target);

// Flushes a folder, so that a rename or delete in it lasts.
void syncFolder(const QString& folder);
// Flushes the held folder of a target (nothing for a folder held for names alone).
void syncFolderOf(const Target& target);

} // namespace fp::platform::files::posix
