#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// Files as the program sees them. Failures throw fp::RuntimeError with the run-time error
// number that fits (53 file not found, 70 permission denied, 61 disk full, ...).
namespace fp::platform::files {

// File attribute values: read-only and archive.
enum Attribute : int { ReadOnly = 1, Archive = 32 };

// A file that a write names (see Target below): a path converts to one.
class Target;

// The path of `name` in `folder`, found without regard to case: the exact name when it
// exists, else a case-folded match in the folder, else the name as asked for.
QString resolve(const QString& folder, const QString& name);

// True when a listing of the path yields a name: an existing file that is not a folder. For
// a held target: its name exists, and is no folder (a symbolic link there is not followed).
bool fileExists(const Target& target);
bool folderExists(const QString& path);

// Attributes: Archive alone gives the owner back the right to write; with ReadOnly every
// write permission is removed. Only a regular file has them: anything else is refused and
// keeps its mode.
void setAttributes(const Target& target, int attributes);
int attributes(const Target& target);

// Reading and writing refuse anything but a regular file (error 75) without blocking on it: a
// pipe or a device at a file's place is never opened for reading or writing.
QByteArray readAll(const QString& path);
std::optional<char> lastByte(const QString& path);

// Writes the bytes at the end of the file in one write, creating the file when missing.
void append(const Target& target, const QByteArray& bytes);

// Creates an empty file, or empties an existing one.
void createEmpty(const Target& target);

// Replaces the whole content so that at every moment the file is whole, with its intended
// mode: the old content, or the new one. The file keeps its owner and its mode, changed by
// `attributes` when given. How, and how an interrupted replacement is put right, is told in
// platform/Replacement.h.
void replaceContents(const QString& path, const QByteArray& bytes);
void replaceContents(const QString& path, const QByteArray& bytes, int attributes);

// The file that a write to `path` changes, for a process that writes with root's rights on
// the system (outside a sandbox): a symbolic link is followed only when every folder on the
// way, the link and the file it leads to belong to root and nobody else may write them, since
// whoever could change one of them could lead the write to any file. Anything else is refused
// (error 70), and so is anything but a regular file (error 75). A missing file is named where
// it would be made. The target is held: the folder that was checked is the folder written, and
// a link put at its name afterwards is refused, never followed. Any other process gets the path
// back as it is: each operation follows its links.
Target privilegedTarget(const QString& path);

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

// A file that a write names. Given as a path, each operation looks the path up again and
// follows its symbolic links, as for any file of the user's own. Held, its folder is held open
// and every operation works on its name there, which is never followed: what was checked is
// what is written, whatever is renamed on the way to it meanwhile, and a symbolic link at the
// name is refused as no regular file. The program's own files beside it (the temporary file,
// the records of a write in place) are made and found in the same folder.
class Target {
public:
    // A path is a target: each operation follows its links.
    Target(const QString& path) : m_path(path) {}
    // The file at `path` whose folder `folder` holds open.
    Target(const QString& path, FileHandle folder);
    // The file at exactly `path`: its folder is opened without following a symbolic link
    // anywhere on the way (refused, error 76, where there is one), and its name is held there.
    static Target exactly(const QString& path);

    const QString& path() const { return m_path; }
    // The last name of the path.
    QString name() const;
    bool isHeld() const { return m_folder != nullptr; }
    // The held folder's descriptor; -1 for a path.
    int folder() const { return m_folder ? m_folder->get() : -1; }
    // Another name in the same folder, held as this target is.
    Target beside(const QString& name) const;

private:
    Target(const QString& path, std::shared_ptr<const FileHandle> folder)
        : m_path(path), m_folder(std::move(folder)) {}

    QString m_path;
    std::shared_ptr<const FileHandle> m_folder;
};

} // namespace fp::platform::files

namespace fp::platform::files {

// Lets the file be run as a program: every read permission gains its execute permission.
void setExecutable(const QString& path);

} // namespace fp::platform::files
