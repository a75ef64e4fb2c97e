#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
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

// Writes every byte; returns 0 or the errno of the failing write.
int writeAll(int fd, const char* data, qsizetype size);
// Reads up to `capacity` bytes (fewer only at the end); returns the count, 0 at the end, or -1
// with errno set.
qsizetype readFull(int fd, char* buffer, qsizetype capacity);

// Opens a file that must be a regular one. The path is looked at first, so that a pipe, a
// device or a folder is refused without being opened at all, and the open descriptor is
// checked again, so that nothing put there in between is read or written. The open never
// blocks (a pipe without a writer would wait forever).
FileHandle openRegular(const QString& path, int flags, mode_t mode = 0644);
// The status of an open descriptor that must be a regular file.
struct stat statRegular(int fd, const QString& path);

// The mode a file gets from the attribute values (see files::setAttributes).
mode_t modeWith(mode_t mode, int attributes);

// The file a path stands for: symbolic links are followed to their last target, which need
// not exist yet.
QString followLinks(QString path);

// Flushes a folder, so that a rename or delete in it lasts.
void syncFolder(const QString& folder);

} // namespace fp::platform::files::posix
