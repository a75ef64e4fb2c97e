#pragma once

#include <QByteArray>
#include <QList>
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

// Replaces the whole content so that at every moment the file is whole, with its intended
// mode: the old content, or the new one. A symbolic link is followed and its target replaced
// in the target's own folder. A temporary file beside the target gets the content, the
// file's owner and its final mode (its mode now, changed by `attributes` when given), is
// flushed and renamed over the target; the folder is flushed after. Where the rename is
// refused (a bind-mounted file), a verified backup copy is made beside the file first and the
// content is written in place; a write that cannot be made safe that way is refused with a
// failure saying why. What an interrupted replacement left is tidied first (see below).
void replaceContents(const QString& path, const QByteArray& bytes);
void replaceContents(const QString& path, const QByteArray& bytes, int attributes);

// Tidies what interrupted replacements of the file left: removes the program's own temporary
// files beside it that no running save holds, and restores the file from the backup of an
// interrupted write in place. When the file was changed by someone else after such a write,
// both are kept: the backup is renamed to a name that says so and a failure reports it.
void recoverInterruptedWrite(const QString& path);

// The names the program gives its temporary and backup files beside `name`.
bool isTemporaryOf(const QString& candidate, const QString& name);
QString backupPathOf(const QString& path);

// Deletes a file; a missing file is error 53.
void remove(const QString& path);
// Deletes a file when it exists; true when something was deleted.
bool removeIfExists(const QString& path);

void rename(const QString& from, const QString& to);
void copy(const QString& from, const QString& to);
void makeFolder(const QString& path);

// Names in a folder (files and folders, without "." and ".."), sorted.
QStringList list(const QString& folder);

// What a path names, symbolic links followed: nothing, a regular file, a folder, or
// something else (a pipe, a device, a socket) that must never be opened as a file, since
// reading it could block or never end.
enum class EntryKind { Missing, File, Folder, Other };
EntryKind entryKind(const QString& path);

// A folder's entry and what it names.
struct FolderEntry {
    QString name;
    EntryKind kind;
};
// The entries of a folder (without "." and ".."), sorted by name, with their kinds. The kind
// comes from the listing itself where the file system gives it, so that a folder of
// thousands of files costs no look-up per file; symbolic links are followed.
QList<FolderEntry> listEntries(const QString& folder);

// The path with every symbolic link, "." and ".." resolved; empty when it does not exist.
// Two paths name the same folder when their canonical paths are equal.
QString canonicalPath(const QString& path);

} // namespace fp::platform::files

namespace fp::platform::files {

// An open file descriptor, closed when the handle goes. Also the trace file that is kept open
// for writing across calls.
class FileHandle {
public:
    // Creates the file anew (an existing one is emptied).
    static FileHandle create(const QString& path);
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void write(const QByteArray& bytes);
    // Flushes the content to the disk and closes; a failure of either throws, since the
    // file may then not hold what was written.
    void finish();
    // Closes and forgets a failure to close.
    void close();
    // Closes and returns 0, or the errno of the close (a delayed write error).
    int closeReporting();

private:
    int m_fd = -1;
};

} // namespace fp::platform::files

namespace fp::platform::files {

// Lets the file be run as a program: every read permission gains its execute permission.
void setExecutable(const QString& path);

} // namespace fp::platform::files
