#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// Files the program reads from places it found by itself, such as another program's settings
// folder: opened only when they are regular files whose links stay inside a given folder, and
// read with a limit on their size.
namespace fp::platform::files {

// A regular file open for reading.
class OpenedFile {
public:
    OpenedFile(FileHandle handle, qint64 size) : m_handle(std::move(handle)), m_size(size) {}

    qint64 size() const { return m_size; }
    // A path that names this very file for as long as it stays open, for a library that opens
    // files by name: nothing renamed or linked meanwhile changes what it reads.
    QString descriptorPath() const;
    // Every byte, or nothing when the file holds more than `limit` bytes (counted while
    // reading, so a file that grows meanwhile is refused too).
    std::optional<QByteArray> readUpTo(qint64 limit);
    // Reads on from where the last read ended, at most `capacity` bytes into `buffer`: how many
    // were read, 0 at the end of the file. fp::RuntimeError for a read error.
    qsizetype read(char* buffer, qsizetype capacity);

private:
    FileHandle m_handle;
    qint64 m_size;
};

// Opens `path` when it names a regular file that lies inside `folder` once every symbolic link
// on the way is followed. Failures (fp::RuntimeError, naming the path): as the system reports
// them (53 missing, 76 a link loop, 70 no permission); 75 for a file that lies outside the
// folder, or for a folder, a pipe or a device, which are never opened.
OpenedFile openInside(const QString& path, const QString& folder);

// Opens `path` when it names a regular file, wherever it lies: a file the user chose.
OpenedFile openRegular(const QString& path);

// True when something is at the path, even a symbolic link that leads nowhere.
bool isPresent(const QString& path);

} // namespace fp::platform::files
