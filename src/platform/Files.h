#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files as the program sees them. Failures throw fp::RuntimeError with the run-time error
// number that fits (53 file not found, 70 permission denied, 61 disk full, ...).
namespace fp::platform::files {

// File attribute values: read-only and archive.
enum Attribute : int { ReadOnly = 1, Archive = 32 };

// The path of `name` in `folder`, found without regard to case: the exact name when it
// exists, else a case-folded match in the folder, else the name as asked for.
QString resolve(const QString& folder, const QString& name);

// True when a listing of the path yields a name: an existing file that is not a folder.
bool fileExists(const QString& path);
bool folderExists(const QString& path);

// Attributes: Archive alone gives the owner back the right to write; with ReadOnly every
// write permission is removed.
void setAttributes(const QString& path, int attributes);
int attributes(const QString& path);

QByteArray readAll(const QString& path);
std::optional<char> lastByte(const QString& path);

// Writes the bytes at the end of the file in one write, creating the file when missing.
void append(const QString& path, const QByteArray& bytes);

// Creates an empty file, or empties an existing one.
void createEmpty(const QString& path);

// Replaces the whole content so that a failure at any point leaves the old file whole: a
// temporary file in the same folder is written, flushed and renamed over the file, keeping
// its owner and mode. Where the rename is refused (a bind-mounted file), a backup copy is
// made beside the file first and the content is written in place.
void replaceContents(const QString& path, const QByteArray& bytes);

// Deletes a file; a missing file is error 53.
void remove(const QString& path);
// Deletes a file when it exists; true when something was deleted.
bool removeIfExists(const QString& path);

void rename(const QString& from, const QString& to);
void copy(const QString& from, const QString& to);
void makeFolder(const QString& path);

// Names in a folder (files and folders, without "." and ".."), sorted.
QStringList list(const QString& folder);

} // namespace fp::platform::files

namespace fp::platform::files {

// A file kept open for writing across calls (the trace file).
class WriteHandle {
public:
    // Creates the file anew (an existing one is emptied).
    static WriteHandle create(const QString& path);
    WriteHandle() = default;
    WriteHandle(WriteHandle&& other) noexcept;
    WriteHandle& operator=(WriteHandle&& other) noexcept;
    ~WriteHandle();

    bool isOpen() const { return m_fd >= 0; }
    void write(const QByteArray& bytes);
    void close();

private:
    explicit WriteHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace fp::platform::files

namespace fp::platform::files {

// Lets the file be run as a program: every read permission gains its execute permission.
void setExecutable(const QString& path);

} // namespace fp::platform::files
