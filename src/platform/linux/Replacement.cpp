#include "platform/Replacement.h"

#include "platform/ContentDigest.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/PlainSystem.h"
#include "platform/RuntimeError.h"
#include "platform/linux/PosixFiles.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace fp::platform::replacement {

using files::FileHandle;
using files::Target;
using namespace files::posix;

namespace {

// The piece of content moved at a time: every pass over a file costs this much memory.
constexpr qsizetype kChunk = 64 * 1024;
// The piece of new content written at a time: fewer, larger writes of what the source yields.
constexpr qsizetype kSpoolPiece = 1024 * 1024;

// ---- Digests ---------------------------------------------------------------------------

// What a content is: its size and its digest.
struct Fingerprint {
    qint64 size = 0;
    ContentDigest::Value digest;

    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// The fingerprint of a content that passes by in pieces.
class Fingerprinting {
public:
    void add(const char* data, qsizetype size) {
        m_digest.add(QByteArrayView(data, size));
        m_size += size;
    }
    Fingerprint finish() const { return {m_size, m_digest.value()}; }

private:
    ContentDigest m_digest;
    qint64 m_size = 0;
};

// Reads the open file from its start in pieces, handing each to `use`.
template <class Use> void forEachPiece(int fd, const QString& path, Use&& use) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
        fail(path);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qsizetype got = readFull(fd, buffer.data(), kChunk);
        if (got < 0)
            fail(path);
        if (got == 0)
            return;
        use(buffer.constData(), got);
    }
}

Fingerprint fingerprintOf(int fd, const QString& path) {
    Fingerprinting fingerprint;
    forEachPiece(fd, path, [&](const char* data, qsizetype size) { fingerprint.add(data, size); });
    return fingerprint.finish();
}

// ---- The program's own files beside the target -----------------------------------------

const QString kTemporaryTag = QLatin1String(plain::kTemporaryTag);

bool processIsAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Every step below works on targets held in their folder (see heldInItsFolder), so that a
// name is looked up in the folder that was checked, and never followed.
bool exists(const Target& name) {
    struct stat info {};
    return statTarget(name, info);
}

void removeName(const Target& name) {
    ::unlinkat(name.folder(), nativeName(name).constData(), 0);
}

// Returns 0 or the errno of the rename.
int renameName(const Target& from, const Target& to) {
    if (::renameat(from.folder(), nativeName(from).constData(), to.folder(),
                   nativeName(to).constData()) != 0)
        return errno;
    return 0;
}

Target backupOf(const Target& target) {
    return target.beside(target.name() + QLatin1String(plain::kBackupSuffix));
}

Target journalOf(const Target& target) {
    return target.beside(target.name() + QLatin1String(plain::kJournalSuffix));
}

Target newContentOf(const Target& target) {
    return target.beside(target.name() + QLatin1String(plain::kNewContentSuffix));
}

// The six characters that make a temporary name unique, of the kind mkstemp uses.
QString randomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(6, Qt::Uninitialized);
    for (QChar& c : suffix)
        c = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return suffix;
}

// A new temporary file beside the target, locked for as long as it is open (a lock that can
// be taken tells that no running save holds the file), removed again unless it was given a
// name of its own.
class Temporary {
public:
    // Nothing when the folder refuses new files (errno is left for the caller).
    static std::optional<Temporary> create(const Target& target) {
        const QString prefix = QLatin1Char('.') + target.name() + kTemporaryTag +
                               QString::number(::getpid()) + QLatin1Char('.');
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            Target name = target.beside(prefix + randomSuffix());
            const int fd = openTarget(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::flock(fd, LOCK_EX);
                return Temporary(std::move(name), FileHandle(fd));
            }
            if (errno != EEXIST)
                return std::nullopt;
        }
        return std::nullopt;
    }
    Temporary(Temporary&& other) noexcept
        : m_file(std::move(other.m_file)), m_name(std::exchange(other.m_name, std::nullopt)) {}
    Temporary& operator=(Temporary&&) = delete;
    ~Temporary() {
        if (m_name)
            removeName(*m_name);
    }

    int fd() const { return m_file.get(); }
    // Gives the file its final name; it stays open and locked.
    int renameTo(const Target& name) {
        if (const int code = renameName(*m_name, name))
            return code;
        m_name.reset();
        return 0;
    }
    // The descriptor, for a file that has its name; the lock goes with it.
    FileHandle takeFile() { return std::move(m_file); }

private:
    static constexpr int kNameAttempts = 100;
    Temporary(Target name, FileHandle file) : m_file(std::move(file)), m_name(std::move(name)) {}
    FileHandle m_file;
    std::optional<Target> m_name;
};

[[noreturn]] void failUnsafe(const QString& path, int code) {
    throw RuntimeError(err::numberForErrno(code),
                       QStringLiteral("%1: %2 cannot be replaced safely, because no backup copy "
                                      "of it can be made in %3 (%4)")
                           .arg(err::description(err::numberForErrno(code)), path, folderOf(path),
                                QString::fromLocal8Bit(std::strerror(code))));
}

// A temporary file beside an existing target: a folder closed to new files can take no backup
// either, so a write in place would be blind.
Temporary temporaryBeside(const Target& target, bool targetExists) {
    std::optional<Temporary> temp = Temporary::create(target);
    if (!temp) {
        const int code = errno;
        if (targetExists && refusesNewFiles(code))
            failUnsafe(target.path(), code);
        fail(target.path(), code);
    }
    return std::move(*temp);
}

// ---- The journal of a write in place ---------------------------------------------------

struct Journal {
    Fingerprint old;
    Fingerprint next;
    mode_t oldMode = 0;
    mode_t newMode = 0;
};

constexpr char kJournalHeader[] = "fleetpath replacement journal 1";

QByteArray journalLine(const char* what, const Fingerprint& content, mode_t mode) {
    const ContentDigest::Value& digest = content.digest;
    return QByteArray(what) + ' ' + QByteArray::number(content.size) + ' ' +
           QByteArray::number(static_cast<qulonglong>(digest.high), 16).rightJustified(16, '0') +
           QByteArray::number(static_cast<qulonglong>(digest.low), 16).rightJustified(16, '0') +
           ' ' + QByteArray::number(mode & 07777, 8) + '\n';
}

QByteArray journalText(const Journal& journal) {
    return QByteArray(kJournalHeader) + '\n' + journalLine("old", journal.old, journal.oldMode) +
           journalLine("new", journal.next, journal.newMode);
}

bool parseJournalLine(const QByteArray& line, const char* what, Fingerprint& content,
                      mode_t& mode) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 4 || fields[0] != what || fields[2].size() != 32)
        return false;
    bool sizeOk = false, highOk = false, lowOk = false, modeOk = false;
    content.size = fields[1].toLongLong(&sizeOk);
    content.digest.high = fields[2].left(16).toULongLong(&highOk, 16);
    content.digest.low = fields[2].mid(16).toULongLong(&lowOk, 16);
    mode = static_cast<mode_t>(fields[3].toUInt(&modeOk, 8));
    return sizeOk && highOk && lowOk && modeOk && content.size >= 0 && mode <= 07777;
}

std::optional<Journal> parseJournal(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    Journal journal;
    if (lines.size() != 4 || lines[0] != kJournalHeader || !lines[3].isEmpty() ||
        !parseJournalLine(lines[1], "old", journal.old, journal.oldMode) ||
        !parseJournalLine(lines[2], "new", journal.next, journal.newMode))
        return std::nullopt;
    return journal;
}

// ---- Writing -----------------------------------------------------------------------------

// Copies a whole file over another descriptor, from the start of both.
int copyContent(int from, int to, const QString& fromPath) {
    int code = 0;
    forEachPiece(from, fromPath, [&](const char* data, qsizetype size) {
        if (code == 0)
            code = writeAll(to, data, size);
    });
    return code;
}

// Writes the content of `from` over the file itself and gives it its mode. The owner of a
// read-only file lifts its write bit for the write (the journal knows its mode from before).
// Returns 0 or an errno.
int writeOver(const Target& target, int from, const QString& fromPath, qint64 size, mode_t mode) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openTarget(target, kFlags);
    if (fd < 0 && errno == EACCES) {
        struct stat info {};
        if (!statTarget(target, info) || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            !changeMode(target, (info.st_mode & 07777) | S_IWUSR))
            return EACCES;
        fd = openTarget(target, kFlags);
    }
    if (fd < 0)
        return errno;
    FileHandle file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    if (const int code = copyContent(from, fd, fromPath))
        return code;
    if (::ftruncate(fd, size) != 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return errno;
    return file.closeReporting();
}

// Removes the records of a write in place, the journal last: as long as it exists, the next
// recovery finds what it needs.
void removeRecords(const Target& target) {
    removeName(newContentOf(target));
    removeName(backupOf(target));
    syncFolderOf(target);
    removeName(journalOf(target));
    syncFolderOf(target);
}

// The new content, streamed into a temporary file beside the target. It is flushed by the step
// that puts it in place, once its mode is set too: one flush for content and mode.
struct Spool {
    Temporary file;
};

Spool spoolContent(const Target& target, Source& content, bool targetExists) {
    Temporary temp = temporaryBeside(target, targetExists);
    QByteArray buffer(kSpoolPiece, Qt::Uninitialized);
    for (;;) {
        const qsizetype got = content.read(buffer.data(), kSpoolPiece);
        if (got <= 0)
            break;
        if (const int code = writeAll(temp.fd(), buffer.constData(), got))
            fail(target.path(), code);
    }
    return {std::move(temp)};
}

// Puts the spool in the target's place by a rename. Returns 0, or the errno of a step that a
// write in place may still get past.
int renameInto(Spool& spool, const Target& target, mode_t mode, const struct stat* owner) {
    const int fd = spool.file.fd();
    if (::fchmod(fd, mode) != 0)
        fail(target.path());
    // An owner that cannot be kept (another user's file) is kept by a write in place.
    if (owner && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()) &&
        ::fchown(fd, owner->st_uid, owner->st_gid) != 0)
        return EPERM;
    if (::fsync(fd) != 0)
        fail(target.path());
    if (const int code = spool.file.renameTo(target)) {
        if (owner && (code == EBUSY || code == EXDEV || code == EPERM || code == EACCES))
            return code;
        fail(target.path(), code);
    }
    syncFolderOf(target);
    FileHandle done = spool.file.takeFile();
    if (done.closeReporting() != 0)
        fail(target.path());
    return 0;
}

// A verified copy of the target's content, named as the backup; it stays open and locked.
std::pair<FileHandle, Fingerprint> writeBackup(const Target& target, int current, mode_t mode) {
    const Target backupName = backupOf(target);
    const QString& backup = backupName.path();
    Temporary temp = temporaryBeside(target, true);
    Fingerprinting fingerprint;
    int code = 0;
    forEachPiece(current, target.path(), [&](const char* data, qsizetype size) {
        fingerprint.add(data, size);
        if (code == 0)
            code = writeAll(temp.fd(), data, size);
    });
    if (code != 0 || ::fchmod(temp.fd(), mode) != 0 || ::fsync(temp.fd()) != 0)
        fail(backup, code != 0 ? code : errno);
    const Fingerprint old = fingerprint.finish();
    if (fingerprintOf(temp.fd(), backup) != old)
        throw RuntimeError(err::DeviceIOError,
                           QStringLiteral("%1: the backup copy %2 does not read back as written")
                               .arg(err::description(err::DeviceIOError), backup));
    if (const int renamed = temp.renameTo(backupName))
        fail(backup, renamed);
    return {temp.takeFile(), old};
}

FileHandle writeJournal(const Target& target, const Journal& journal) {
    const Target journalName = journalOf(target);
    Temporary temp = temporaryBeside(target, true);
    const QByteArray text = journalText(journal);
    // Readable by all, so that an ordinary user's program can tell a running write.
    if (const int code = writeAll(temp.fd(), text.constData(), text.size()))
        fail(journalName.path(), code);
    if (::fchmod(temp.fd(), 0644) != 0 || ::fsync(temp.fd()) != 0)
        fail(journalName.path());
    if (const int code = temp.renameTo(journalName))
        fail(journalName.path(), code);
    syncFolderOf(target);
    return temp.takeFile();
}

// Writes the spooled content over the target in place, under a journal: a verified backup,
// the new content under its own name, and the journal of both. A failure puts the old content
// back; the records go only once the file is whole again.
void writeInPlace(const Target& target, Spool& spool, mode_t mode) {
    const QString& path = target.path();
    // Records that outlived the recovery belong to a write that is still running.
    for (const Target& record : {journalOf(target), backupOf(target), newContentOf(target)})
        if (exists(record))
            throw RuntimeError(err::PathFileAccessError,
                               QStringLiteral("%1: another write of %2 is under way")
                                   .arg(err::description(err::PathFileAccessError), path));
    if (::fsync(spool.file.fd()) != 0)
        fail(path);
    const FileHandle current = openRegular(target, O_RDONLY);
    const mode_t oldMode = statRegular(current.get(), path).st_mode & 07777;
    // Only a write in place pays for the digests, by a pass over each content.
    const Fingerprint next = fingerprintOf(spool.file.fd(), path);
    auto [backup, old] = writeBackup(target, current.get(), oldMode);
    const Target newCopy = newContentOf(target);
    if (const int code = spool.file.renameTo(newCopy)) {
        removeName(backupOf(target));
        fail(newCopy.path(), code);
    }
    const FileHandle heldNew = spool.file.takeFile();
    const FileHandle heldJournal = writeJournal(target, {old, next, oldMode, mode});

    if (const int code = writeOver(target, heldNew.get(), newCopy.path(), next.size, mode)) {
        if (writeOver(target, backup.get(), backupOf(target).path(), old.size, oldMode) == 0)
            removeRecords(target);
        fail(path, code);
    }
    removeRecords(target);
}

// ---- Recovery ----------------------------------------------------------------------------

// The pid in a temporary file's name.
pid_t pidOfTemporary(const QString& candidate, const QString& name) {
    const qsizetype start = 1 + name.size() + kTemporaryTag.size();
    return candidate.mid(start, candidate.lastIndexOf(QLatin1Char('.')) - start).toInt();
}

// The program's temporary files beside the target whose process has ended.
QStringList temporariesOfEndedSaves(const Target& target) {
    const QString name = target.name();
    QStringList found;
    // A listing of its own, from the start: the held descriptor keeps no position for it.
    const int fd = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString candidate = QString::fromUtf8(entry->d_name);
        if (!isTemporaryOf(candidate, name))
            continue;
        // A live process may be between making its file and locking it: its file is its own.
        const pid_t pid = pidOfTemporary(candidate, name);
        if (pid == ::getpid() || !processIsAlive(pid))
            found.append(candidate);
    }
    ::closedir(dir);
    return found;
}

void removeStaleTemporaries(const Target& target) {
    for (const QString& candidate : temporariesOfEndedSaves(target)) {
        const Target temp = target.beside(candidate);
        const int fd = openTarget(temp, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        FileHandle file(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        removeName(temp);
    }
}

// Opens one of the program's records and takes its lock; nothing when it is missing, and
// `held` when a running write holds it.
FileHandle openRecord(const Target& record, bool& held) {
    held = false;
    const int fd = openTarget(record, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileHandle file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // A record removed or made anew while the lock was awaited belongs to another write.
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !statTarget(record, named) ||
        named.st_ino != info.st_ino || named.st_dev != info.st_dev) {
        held = true;
        return {};
    }
    return file;
}

// A name for keeping a backup that is not put back, not taken yet.
Target keptNameOf(const Target& target) {
    Target kept = target.beside(target.name() + QStringLiteral(".fleetpath-kept"));
    for (int n = 2; exists(kept); ++n)
        kept = target.beside(target.name() + QStringLiteral(".fleetpath-kept-%1").arg(n));
    return kept;
}

// Keeps both the file (changed by other hands) and the content from before the interrupted
// write, and says where the latter is.
[[noreturn]] void setBackupAside(const Target& target) {
    const Target kept = keptNameOf(target);
    const int renamed = renameName(backupOf(target), kept);
    if (renamed != 0 && renamed != ENOENT)
        fail(backupOf(target).path(), renamed);
    removeRecords(target);
    const QString what = QStringLiteral("%1: a write of %2 was interrupted and the file was "
                                        "changed afterwards")
                             .arg(err::description(err::PathFileAccessError), target.path());
    throw RuntimeError(err::PathFileAccessError,
                       renamed == 0 ? what + QStringLiteral("; its content from before that "
                                                            "write is kept in %1")
                                                 .arg(kept.path())
                                    : what + QStringLiteral("; it is kept as it is"));
}

// The position of the first byte from `from` on where two open files differ, or `to` when
// they agree up to it (or one of them ends first, at its end).
qint64 firstDifference(int a, int b, qint64 from, qint64 to, const QString& path) {
    QByteArray left(kChunk, Qt::Uninitialized), right(kChunk, Qt::Uninitialized);
    qint64 done = from;
    while (done < to) {
        const qsizetype want = static_cast<qsizetype>(std::min<qint64>(kChunk, to - done));
        const ssize_t gotLeft = ::pread(a, left.data(), static_cast<size_t>(want), done);
        const ssize_t gotRight = ::pread(b, right.data(), static_cast<size_t>(want), done);
        if (gotLeft < 0 || gotRight < 0)
            fail(path);
        const qsizetype got = std::min(gotLeft, gotRight);
        const char* start = left.constData();
        const char* differs = std::mismatch(start, start + got, right.constData()).first;
        done += differs - start;
        if (differs != start + got || got < want)
            return done;
    }
    return done;
}

// True when the target holds what a write in place from the old to the new content leaves
// when it is cut short: the new content up to some point and, when the file is not longer
// than before, the old content after it (the length is set only once the whole is written).
bool tornByTheWrite(int target, qint64 size, int next, int old, const Journal& journal,
                    const QString& path) {
    const qint64 newBytes =
        firstDifference(target, next, 0, std::min(size, journal.next.size), path);
    if (size == journal.old.size)
        return firstDifference(target, old, newBytes, size, path) == size;
    return size > journal.old.size && size <= journal.next.size && newBytes == size;
}

// Gives the file back a mode that the interrupted write set (a lifted write bit, or the final
// mode before its records were removed); a mode that someone else gave it stays.
void restoreModeOf(int fd, const QString& path, mode_t current, mode_t wanted,
                   const Journal& journal) {
    const bool fromTheWrite = current == journal.oldMode ||
                              current == (journal.oldMode | S_IWUSR) || current == journal.newMode;
    if (fromTheWrite && current != wanted && ::fchmod(fd, wanted) != 0)
        fail(path);
}

// A backup or new content without a journal: the write in place had not begun, so the target
// was never touched. A backup that still matches it is dropped; one that does not is kept aside.
void recoverWithoutJournal(const Target& target) {
    const QString& path = target.path();
    bool held = false;
    const FileHandle newCopy = openRecord(newContentOf(target), held);
    if (held)
        return;
    const FileHandle backup = openRecord(backupOf(target), held);
    if (held)
        return;
    if (newCopy.isOpen())
        removeName(newContentOf(target));
    if (!backup.isOpen())
        return;
    if (!exists(target))
        setBackupAside(target);
    const FileHandle current = openRegular(target, O_RDONLY);
    statRegular(current.get(), path);
    if (fingerprintOf(current.get(), path) != fingerprintOf(backup.get(), backupOf(target).path()))
        setBackupAside(target);
    removeName(backupOf(target));
    syncFolderOf(target);
}

// Follows the journal of an interrupted write in place (see recover()).
void recoverWriteInPlace(const Target& target) {
    const QString& path = target.path();
    bool held = false;
    const FileHandle journalFile = openRecord(journalOf(target), held);
    if (held)
        return; // a write that is still running
    if (!journalFile.isOpen()) {
        recoverWithoutJournal(target);
        return;
    }
    QByteArray text(4096, Qt::Uninitialized);
    const qsizetype got = readFull(journalFile.get(), text.data(), text.size());
    const std::optional<Journal> journal = parseJournal(text.left(std::max<qsizetype>(got, 0)));
    if (!journal)
        throw RuntimeError(
            err::PathFileAccessError,
            QStringLiteral("%1: %2 is not a journal this program can follow; "
                           "nothing was changed")
                .arg(err::description(err::PathFileAccessError), journalOf(target).path()));
    if (!exists(backupOf(target))) {
        // The backup goes only once the write has finished: its tidying was cut short.
        removeRecords(target);
        return;
    }
    if (!exists(target))
        setBackupAside(target); // removed by other hands since
    const FileHandle current = openRegular(target, O_RDONLY);
    const struct stat info = statRegular(current.get(), path);
    const mode_t mode = info.st_mode & 07777;
    const Fingerprint now = fingerprintOf(current.get(), path);
    if (now == journal->next || now == journal->old) {
        // Finished, or never begun: at most the mode is left to put right.
        restoreModeOf(current.get(), path, mode,
                      now == journal->next ? journal->newMode : journal->oldMode, *journal);
        removeRecords(target);
        return;
    }
    const FileHandle backup = openRecord(backupOf(target), held);
    const FileHandle newCopy = openRecord(newContentOf(target), held);
    const bool recordsWhole =
        backup.isOpen() && newCopy.isOpen() &&
        fingerprintOf(backup.get(), backupOf(target).path()) == journal->old &&
        fingerprintOf(newCopy.get(), newContentOf(target).path()) == journal->next;
    if (!recordsWhole ||
        !tornByTheWrite(current.get(), info.st_size, newCopy.get(), backup.get(), *journal, path))
        setBackupAside(target);
    if (const int code = writeOver(target, backup.get(), backupOf(target).path(), journal->old.size,
                                   journal->oldMode))
        fail(path, code);
    removeRecords(target);
}

// Puts right what interrupted replacements left beside the held target.
void recoverIn(const Target& target) {
    removeStaleTemporaries(target);
    recoverWriteInPlace(target);
}

} // namespace

qsizetype BytesSource::read(char* buffer, qsizetype capacity) {
    const qsizetype size = std::min(capacity, m_bytes.size());
    std::memcpy(buffer, m_bytes.data(), static_cast<size_t>(size));
    m_bytes = m_bytes.sliced(size);
    return size;
}

TargetChanged::TargetChanged(const QString& path)
    : RuntimeError(err::PathFileAccessError,
                   QStringLiteral("%1: %2 was changed by another program meanwhile; nothing was "
                                  "written")
                       .arg(err::description(err::PathFileAccessError), path)) {}

namespace {

// Refuses what is no regular file at the target's name: a folder, a pipe, a device, or a
// symbolic link put at a held name.
void checkRegular(const struct stat& info, const QString& path) {
    if (S_ISDIR(info.st_mode))
        fail(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        failNotRegular(path);
}

} // namespace

void replace(const Target& given, Source& content, std::optional<int> attributes,
             const StillCurrent& stillCurrent) {
    const Target target = heldInItsFolder(given);
    const QString& path = target.path();
    if (!target.isHeld())
        fail(path);
    struct stat original {};
    bool existed = statTarget(target, original);
    if (existed)
        checkRegular(original, path);
    Spool spool = spoolContent(target, content, existed);
    recoverIn(target);
    existed = statTarget(target, original);
    if (existed)
        checkRegular(original, path);
    const mode_t current = existed ? (original.st_mode & 07777) : 0644;
    const mode_t mode = attributes ? modeWith(current, *attributes) : current;
    if (stillCurrent && !stillCurrent())
        throw TargetChanged(path);
    if (renameInto(spool, target, mode, existed ? &original : nullptr) == 0)
        return;
    writeInPlace(target, spool, mode);
}

void recover(const Target& given) {
    const Target target = heldInItsFolder(given);
    if (target.isHeld())
        recoverIn(target);
}

Leftovers leftoversOf(const Target& given) {
    const Target target = heldInItsFolder(given);
    if (!target.isHeld())
        return Leftovers::None; // a folder that cannot be opened holds nothing to tell
    // The journal speaks for a write in place; without it, its first records do. A running
    // write holds them, and a shared lock is enough to tell (it needs no right to write).
    const Target journal = journalOf(target);
    const QList<Target> records = exists(journal)
                                      ? QList<Target>{journal}
                                      : QList<Target>{backupOf(target), newContentOf(target)};
    for (const Target& record : records) {
        if (!exists(record))
            continue;
        const int fd = openTarget(record, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return Leftovers::InterruptedWrite;
        const FileHandle file(fd);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return Leftovers::InterruptedWrite;
    }
    return temporariesOfEndedSaves(target).isEmpty() ? Leftovers::None : Leftovers::Temporaries;
}

bool isTemporaryOf(const QString& candidate, const QString& name) {
    const QString prefix = QLatin1Char('.') + name + kTemporaryTag;
    if (!candidate.startsWith(prefix))
        return false;
    // PID '.' six random characters
    const QString rest = candidate.mid(prefix.size());
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0 || rest.size() - dot - 1 != 6)
        return false;
    return std::all_of(rest.begin(), rest.begin() + dot, [](QChar c) { return c.isDigit(); });
}

QString backupPathOf(const QString& path) {
    return path + QLatin1String(plain::kBackupSuffix);
}

QString journalPathOf(const QString& path) {
    return path + QLatin1String(plain::kJournalSuffix);
}

QString newContentPathOf(const QString& path) {
    return path + QLatin1String(plain::kNewContentSuffix);
}

} // namespace fp::platform::replacement
