#pragma once

#include "platform/Files.h"

#include <QString>

#include <optional>
#include <utility>

// Reading a file without holding its content: in pieces through a buffer, or by position.
namespace fp::platform::files {

// What tells one state of a file from another without reading it: which file it is, its size
// and its times. Every write moves the change time, which no program can set back.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the regular file a target names (a path's links followed, a held name never);
// nothing when there is none.
std::optional<FileStamp> stampOf(const Target& target);

// The wall-clock time in nanoseconds, as file times count it.
qint64 wallClockNs();

// A regular file open for reading. Opening never blocks (a pipe at the path is refused, not
// waited on) and takes nothing but a regular file. Reading by position stays safe whatever
// another program does to the file meanwhile: a shrunk file reads short, never faults.
class FileReader {
public:
    static FileReader open(const Target& target);
    // Takes over a descriptor this process was handed, open on the file at `path`, reading on
    // from `offset`; anything but a regular file is refused.
    static FileReader adopt(int fd, const QString& path, qint64 offset);

    FileStamp stamp() const;
    // The next bytes, up to `capacity`; 0 at the end.
    qint64 read(char* into, qint64 capacity);
    // `length` bytes from `offset`; the number read is smaller where the file ends sooner.
    qint64 readAt(qint64 offset, char* into, qint64 length) const;

private:
    FileReader(FileHandle file, QString path) : m_file(std::move(file)), m_path(std::move(path)) {}

    FileHandle m_file;
    QString m_path;
};

} // namespace fp::platform::files
