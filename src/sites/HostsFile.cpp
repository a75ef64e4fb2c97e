#include "sites/HostsFile.h"

#include "platform/ContentDigest.h"
#include "platform/Elevation.h"
#include "platform/ErrorNumbers.h"
#include "platform/FileReader.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "platform/WriteLock.h"
#include "sites/HostsLines.h"
#include "sites/HostsRequest.h"
#include "sites/SystemNames.h"

#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

namespace fp::sites::HostsFile {

namespace files = platform::files;
namespace replacement = platform::replacement;

namespace {

constexpr int kWritable = files::Archive;
constexpr int kReadOnly = files::Archive | files::ReadOnly;

// Runs a write with the read-only attribute lifted; the file is read-only after it, or has its
// attributes from before when nothing was written.
template <class Write> void writeUnlocked(const files::Target& file, Write&& write) {
    const int before = files::attributes(file);
    files::setAttributes(file, kWritable);
    try {
        write();
    } catch (...) {
        try {
            files::setAttributes(file, before);
        } catch (...) {
        }
        throw;
    }
    files::setAttributes(file, kReadOnly);
}

// Writes the running user may not make go to the privileged helper.
bool helperNeeded() {
    return platform::elevation().needed(path());
}

// A failure the helper reports is thrown as the run-time error it names.
void sendToHelper(HostsRequest::Operation operation, const QByteArray& payload = {},
                  const HostsRequest::Expected& expected = {}) {
    const QByteArray reply =
        platform::elevation().send(HostsRequest::encode({operation, payload, expected}));
    if (const std::optional<HostsRequest::Failure> failure = HostsRequest::parseReply(reply)) {
        if (failure->fileChanged)
            throw FileChanged(path());
        throw RuntimeError(failure->number, failure->description);
    }
}

// A write goes ahead only while the file still has the stamp it had when it was read: a
// writer that takes no lock (an editor) may have replaced or rewritten it meanwhile.
replacement::StillCurrent unchangedSince(const files::Target& file, const files::FileStamp& read) {
    return [file, read] { return files::stampOf(file) == read; };
}

// True when the helper made this write.
bool madeByHelper(HostsRequest::Operation operation, const QByteArray& payload = {}) {
    if (!helperNeeded())
        return false;
    sendToHelper(operation, payload);
    return true;
}

// Puts right what an interrupted write left beside the file. Where the running user may not
// write the file, the helper does it before its own first write: tidying here would fail on
// the folder's permissions (and asking for a password at start-up is not wanted).
void recover(const files::Target& file) {
    if (!platform::elevation().needed(file.path()))
        replacement::recover(file);
}

// Reads the rest of the file once, handing each piece to `take`.
template <class Take> void readThrough(files::FileReader& reader, Take&& take) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
    while (const qint64 got = reader.read(buffer.get(), kReadPiece))
        take(QByteArrayView(buffer.get(), got));
}

// Reads the rest of the file once, handing its bytes to `take` a few KiB at a time and every
// line's place to `visit`, both while the bytes are in the nearest cache.
template <class Take, class Visit>
void splitLines(files::FileReader& reader, Take&& take, Visit&& visit) {
    LineSplitter splitter;
    readThrough(reader, [&](QByteArrayView piece) {
        for (qsizetype at = 0; at < piece.size(); at += kCacheStep) {
            const QByteArrayView step = piece.sliced(at, std::min(kCacheStep, piece.size() - at));
            take(step);
            splitter.feed(step, visit);
        }
    });
    splitter.finish(visit);
}

// The lines of the file, read by position from the file held open, as long as it holds what
// the lines were found in: a file rewritten in place with other bytes is never read at the old
// offsets. A new stamp of the same size is judged once by the bytes (a rewrite of the same
// content keeps the lines).
class FileBytes final : public LineBytes {
public:
    // `stamp`, `size` and `digest`: the file's when its lines were found.
    FileBytes(files::FileReader reader, const files::FileStamp& stamp, qint64 size,
              const platform::ContentDigest::Value& digest)
        : m_reader(std::move(reader)), m_stamp(stamp), m_size(size), m_digest(digest) {}
    bool read(qint64 offset, qint64 length, char* into) const override {
        try {
            if (!stillHolds())
                return false;
            return m_reader.readAt(offset, into, length) == length;
        } catch (const RuntimeError&) {
            return false;
        }
    }
    bool changed() const override { return m_changed; }

private:
    bool stillHolds() const {
        if (m_changed)
            return false;
        const files::FileStamp now = m_reader.stamp();
        if (now == m_stamp)
            return true;
        m_changed = now.size != m_size || digestOfAll() != m_digest;
        if (!m_changed)
            m_stamp = now;
        return !m_changed;
    }
    platform::ContentDigest::Value digestOfAll() const {
        platform::ContentDigest digest;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
        for (qint64 at = 0;;) {
            const qint64 got = m_reader.readAt(at, buffer.get(), kReadPiece);
            if (got <= 0)
                return digest.value();
            digest.add(QByteArrayView(buffer.get(), got));
            at += got;
        }
    }

    files::FileReader m_reader;
    mutable files::FileStamp m_stamp;
    qint64 m_size;
    platform::ContentDigest::Value m_digest;
    mutable bool m_changed = false;
};

// `visit(row, line)` sees every line, without its line end, as the pass reads it; nullptr
// when nothing looks at the lines, which then need not be held whole.
template <class Visit> FileRows readRows(const QString& file, const Visit& visit) {
    files::FileReader reader = files::FileReader::open(file);
    const files::FileStamp stamp = reader.stamp();
    const qint64 takenAt = files::wallClockNs();
    LineIndex index;
    index.reserveFor(stamp.size);
    LineEnd firstEnd = LineEnd::None;
    platform::ContentDigest digest;
    const auto digestStep = [&](QByteArrayView step) { digest.add(step); };
    const auto indexLine = [&](const LineSpan& line) {
        index.append(line.fullLength());
        if (firstEnd == LineEnd::None)
            firstEnd = line.lineEnd;
    };
    if constexpr (std::is_null_pointer_v<Visit>) {
        splitLines(reader, digestStep, indexLine);
    } else {
        readLines(reader, digestStep, [&](const LineSpan& line, QByteArrayView bytes) {
            indexLine(line);
            visit(index.count() - 1, bytes.first(line.length()));
        });
    }
    const FileFingerprint fingerprint(stamp, index.size(), digest.value(), takenAt);
    auto lines = std::make_shared<SourceLines>();
    lines->index = std::move(index);
    lines->firstEnd = firstEnd;
    lines->bytes = std::make_shared<FileBytes>(std::move(reader), stamp, fingerprint.size(),
                                               fingerprint.digest());
    return {SiteList(std::move(lines)), fingerprint};
}

// The rows as just written to the file: they read their lines from the new file, which is
// opened again but not read. When it holds something else already, the rows stay as they were
// (they show what was written), and the next check of the file finds the change.
FileRows writtenRows(const SiteList& rows, SiteList::Content& written) {
    const qint64 takenAt = files::wallClockNs();
    const FileFingerprint::Digest digest = written.digest();
    auto lines = std::make_shared<SourceLines>();
    lines->firstEnd = written.firstLineEnd();
    lines->index = written.takeIndex();
    files::FileStamp stamp;
    try {
        files::FileReader reader = files::FileReader::open(path());
        stamp = reader.stamp();
        if (stamp.size == written.size())
            lines->bytes =
                std::make_shared<FileBytes>(std::move(reader), stamp, written.size(), digest);
    } catch (const RuntimeError&) {
    }
    const FileFingerprint fingerprint(stamp, written.size(), digest, takenAt);
    if (!lines->bytes)
        return {rows, fingerprint};
    return {SiteList(std::move(lines)), fingerprint};
}

// A file of up to this many lines takes new entries at its end.
constexpr std::int32_t kAppendedUpTo = 1000;

bool isBlankOrComment(QByteArrayView line) {
    const QByteArrayView text = line.trimmed();
    return text.isEmpty() || text.startsWith('#');
}

bool endsOpen(QByteArrayView content) {
    return !content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r');
}

// How much of the file's start is read to decide where a new entry goes, whatever its lines:
// the rest streams past, so an entry costs a bounded amount of memory in a file of any size.
constexpr qsizetype kHeadBytes = 1024 * 1024;

// The first bytes of the file, as far as they decide where a new entry goes: more than
// kAppendedUpTo lines and the file's leading comment, blank and loop-back lines, or the whole
// of a smaller file; never much more than kHeadBytes.
struct Head {
    QByteArray bytes;
    // The first line end in them; LF without one, for the lines the program writes.
    LineEnd lineEnd = LineEnd::Lf;
    // Where a new entry goes in a file of more than kAppendedUpTo lines: right after the last
    // SiteEntry among the first kAppendedUpTo lines, or else right after the leading lines
    // (as far as the head reaches). Nothing for a smaller file, which is appended to; so is a
    // file whose first kAppendedUpTo lines do not fit in the head.
    std::optional<qint64> place;
    // The head is the whole file.
    bool whole = false;
};

Head readHead(files::FileReader& reader) {
    Head head;
    std::int32_t lines = 0;
    bool leading = true;
    qint64 afterLeading = 0;
    std::optional<qint64> afterLastEntry;
    const auto take = [&](const LineSpan& line) {
        if (lines == 0 && line.lineEnd != LineEnd::None)
            head.lineEnd = line.lineEnd;
        const bool early = ++lines <= kAppendedUpTo;
        if (!early && !leading)
            return;
        const QByteArrayView text = QByteArrayView(head.bytes).sliced(line.start, line.length());
        const qint64 next = line.start + line.fullLength();
        leading = leading && (isBlankOrComment(text) || isLoopBackLine(text));
        if (leading)
            afterLeading = next;
        if (early && isSiteEntry(text))
            afterLastEntry = next;
    };
    LineSplitter splitter;
    constexpr qsizetype kPiece = 64 * 1024;
    while ((lines <= kAppendedUpTo || leading) && head.bytes.size() < kHeadBytes) {
        const qsizetype at = head.bytes.size();
        head.bytes.resize(at + kPiece);
        const qint64 got = reader.read(head.bytes.data() + at, kPiece);
        head.bytes.resize(at + got);
        if (got == 0) {
            splitter.finish(take);
            head.whole = true;
            break;
        }
        splitter.feed(QByteArrayView(head.bytes).sliced(at), take);
    }
    if (lines > kAppendedUpTo)
        head.place = afterLastEntry.value_or(afterLeading);
    return head;
}

// True when the file's last byte ends no line, so that an entry appended must end it first.
bool endsOpen(const Head& head, const files::FileReader& reader, qint64 size) {
    if (head.whole)
        return endsOpen(head.bytes);
    char last = 0;
    if (size <= 0 || reader.readAt(size - 1, &last, 1) != 1)
        return false;
    return last != '\n' && last != '\r';
}

// The file's first bytes with a new entry put in at a place among them, then the rest of the
// file as it is read.
class WithEntry final : public replacement::Source {
public:
    WithEntry(QByteArray head, qint64 place, QByteArray entry, files::FileReader& rest)
        : m_head(std::move(head)), m_entry(std::move(entry)), m_place(place), m_rest(rest) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        const QByteArrayView head(m_head);
        const QByteArrayView parts[] = {head.first(m_place), m_entry, head.sliced(m_place)};
        qsizetype at = m_done;
        for (const QByteArrayView part : parts) {
            if (at < part.size()) {
                const qsizetype n = std::min(capacity, part.size() - at);
                std::memcpy(buffer, part.data() + at, static_cast<size_t>(n));
                m_done += n;
                return n;
            }
            at -= part.size();
        }
        return m_rest.read(buffer, capacity);
    }

private:
    QByteArray m_head;
    QByteArray m_entry;
    qint64 m_place;
    qsizetype m_done = 0; // bytes of the head and the entry handed out
    files::FileReader& m_rest;
};

} // namespace

QString path() {
    return platform::hostsFile();
}

void createIfMissing() {
    const files::Target file = files::privilegedTarget(path());
    recover(file);
    if (files::fileExists(file) || madeByHelper(HostsRequest::Operation::Create))
        return;
    const platform::HostsWriteLock lock;
    if (files::fileExists(file))
        return; // made by another writer meanwhile
    files::createEmpty(file);
    files::setAttributes(file, kReadOnly);
}

std::int32_t countSites() {
    files::FileReader reader = files::FileReader::open(path());
    std::int64_t sites = 0;
    const auto count = [&](const LineSpan& line) {
        if (line.end > line.start && line.first != '#')
            ++sites;
    };
    LineSplitter splitter;
    readThrough(reader, [&](QByteArrayView piece) { splitter.feed(piece, count); });
    splitter.finish(count);
    if (sites > std::numeric_limits<std::int32_t>::max())
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(sites);
}

FileRows read() {
    const QString file = path();
    recover(file);
    return readRows(file, nullptr);
}

FileRows read(const LineVisitor& visit) {
    const QString file = path();
    recover(file);
    return readRows(file, visit);
}

void streamLines(const std::function<void(QByteArrayView line)>& visit) {
    const QString file = path();
    recover(file);
    files::FileReader reader = files::FileReader::open(file);
    streamLines(reader, visit);
}

void streamLines(files::FileReader& reader, const std::function<void(QByteArrayView line)>& visit) {
    readLines(
        reader, [](QByteArrayView) {},
        [&visit](const LineSpan& line, QByteArrayView bytes) {
            visit(bytes.first(line.length()));
        });
}

namespace {

// The size and digest of the file's content, and its stamp from before it was read.
struct ReadContent {
    files::FileStamp stamp;
    qint64 size = 0;
    platform::ContentDigest::Value digest;
};

ReadContent readContent(const files::Target& file) {
    files::FileReader reader = files::FileReader::open(file);
    ReadContent content;
    content.stamp = reader.stamp();
    platform::ContentDigest digest;
    readThrough(reader, [&](QByteArrayView piece) {
        digest.add(piece);
        content.size += piece.size();
    });
    content.digest = digest.value();
    return content;
}

// The stamp under which the file holds what the fingerprint describes; nothing when it holds
// something else.
std::optional<files::FileStamp> stampHolding(const files::Target& file,
                                             FileFingerprint& fingerprint) {
    const std::optional<files::FileStamp> now = files::stampOf(file);
    if (!now)
        return std::nullopt;
    switch (fingerprint.judge(*now)) {
    case FileFingerprint::Verdict::Same:
        return now;
    case FileFingerprint::Verdict::Changed:
        return std::nullopt;
    case FileFingerprint::Verdict::CompareDigests:
        break;
    }
    const qint64 takenAt = files::wallClockNs();
    const ReadContent content = readContent(file);
    if (content.size != fingerprint.size() || content.digest != fingerprint.digest())
        return std::nullopt;
    fingerprint.restamp(content.stamp, takenAt);
    return content.stamp;
}

// Replaces the file by the content under the writers' lock, as long as it still holds what
// the content was decided on (`decidedOn`): checked under the lock for the writers that take
// it, and again right before the replacement for those that do not.
void replaceHolding(const files::Target& file, replacement::Source& content,
                    FileFingerprint& decidedOn) {
    const platform::HostsWriteLock lock;
    // A torn file is put right first: it is what the content was decided on.
    replacement::recover(file);
    const files::EntryKind kind = files::entryKind(file.path());
    if (kind != files::EntryKind::File && kind != files::EntryKind::Missing) {
        // Something that is no file at all is no newer content: the write says what is wrong.
        replacement::replace(file, content, kReadOnly);
        return;
    }
    const std::optional<files::FileStamp> stamp = stampHolding(file, decidedOn);
    if (!stamp)
        throw FileChanged(file.path());
    replacement::replace(file, content, kReadOnly, unchangedSince(file, *stamp));
}

} // namespace

bool holds(FileFingerprint& fingerprint) {
    return stampHolding(path(), fingerprint).has_value();
}

namespace {

// How often an addition is made again on the file's new content when another program changed
// the file while the addition was being made.
constexpr int kAppendAttempts = 5;

// Adds the entry to the file as it is now; FileChanged when the file changed meanwhile.
void appendOnce(const files::Target& file, const QString& address, const QString& host,
                const QString& comment) {
    files::FileReader reader = files::FileReader::open(file);
    const files::FileStamp read = reader.stamp();
    const replacement::StillCurrent stillCurrent = unchangedSince(file, read);
    Head head = readHead(reader);
    QByteArray line = formatSiteEntry(address, host, comment, head.lineEnd);
    if (!head.place) {
        if (endsOpen(head, reader, read.size))
            line.prepend(lineEndBytes(head.lineEnd));
        if (!stillCurrent())
            throw FileChanged(file.path());
        writeUnlocked(file, [&] { files::append(file, line); });
        return;
    }
    const QByteArrayView before = QByteArrayView(head.bytes).first(*head.place);
    const QByteArrayView after = QByteArrayView(head.bytes).sliced(*head.place);
    if (endsOpen(before))
        line.prepend(lineEndBytes(head.lineEnd));
    // A lone CR before an empty LF line would read as one CR LF.
    if (head.lineEnd == LineEnd::Cr && after.startsWith('\n'))
        line.append('\n');
    WithEntry content(std::move(head.bytes), *head.place, std::move(line), reader);
    replacement::replace(file, content, kReadOnly, stillCurrent);
}

} // namespace

void append(const QString& address, const QString& host, const QString& comment) {
    if (madeByHelper(HostsRequest::Operation::Append,
                     HostsRequest::appendPayload(address, host, comment)))
        return;
    const files::Target file = files::privilegedTarget(path());
    const platform::HostsWriteLock lock;
    recover(file);
    for (int attempt = 1;; ++attempt) {
        try {
            appendOnce(file, address, host, comment);
            return;
        } catch (const FileChanged&) {
            if (attempt == kAppendAttempts)
                throw;
        }
    }
}

FileRows save(const SiteList& rows, const FileFingerprint& expected) {
    SiteList::Content content(rows);
    if (helperNeeded()) {
        sendToHelper(
            HostsRequest::Operation::Save, content.readAll(),
            {expected.size(), expected.digest(), expected.stamp(), expected.stampDecides()});
    } else {
        const files::Target file = files::privilegedTarget(path());
        FileFingerprint holding = expected;
        replaceHolding(file, content, holding);
    }
    return writtenRows(rows, content);
}

void replaceWith(replacement::Source& content, const HostsRequest::Expected& expected) {
    const files::Target file = files::privilegedTarget(path());
    FileFingerprint holding = FileFingerprint::handedOver(expected.stamp, expected.size,
                                                          expected.digest, expected.stampDecides);
    replaceHolding(file, content, holding);
}

std::int32_t clear() {
    const QString file = path();
    recover(file);
    const QString machine = QSysInfo::machineHostName();
    QByteArray kept;
    std::int32_t keptLines = 0;
    FileFingerprint read;
    {
        // The file streams past; only the few lines kept are held, and what it held is
        // remembered, so that a change meanwhile is never overwritten.
        files::FileReader reader = files::FileReader::open(file);
        const files::FileStamp stamp = reader.stamp();
        const qint64 takenAt = files::wallClockNs();
        platform::ContentDigest digest;
        qint64 size = 0;
        readLines(
            reader,
            [&](QByteArrayView piece) {
                digest.add(piece);
                size += piece.size();
            },
            [&](const LineSpan& line, QByteArrayView whole) {
                if (!isSystemNameLine(whole.first(line.length()), machine))
                    return;
                // Kept exactly, line end included.
                kept += whole;
                ++keptLines;
            });
        read = FileFingerprint(stamp, size, digest.value(), takenAt);
    }
    save(SiteList::fromBytes(kept), read);
    return keptLines;
}

QString otherListPath() {
    return platform::otherHostsList();
}

namespace {

// A file's content as it streams from its reader.
class ReaderSource final : public replacement::Source {
public:
    explicit ReaderSource(files::FileReader& reader) : m_reader(reader) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        return static_cast<qsizetype>(m_reader.read(buffer, capacity));
    }

private:
    files::FileReader& m_reader;
};

} // namespace

void restoreOtherList() {
    if (madeByHelper(HostsRequest::Operation::Restore))
        return;
    // The other list is found by the same rule as the hosts file. Its content takes the hosts
    // file's place, atomically and with the hosts file's own mode; then its name goes (a link
    // itself, never the file it leads to).
    const QString otherName = otherListPath();
    const files::Target other = files::privilegedTarget(otherName);
    const files::Target file = files::privilegedTarget(path());
    const platform::HostsWriteLock lock;
    recover(file);
    files::FileReader reader = files::FileReader::open(other);
    ReaderSource content(reader);
    replacement::replace(file, content, kReadOnly);
    files::remove(otherName);
}

bool interruptedWriteNeedsHelper() {
    const QString file = path();
    return platform::elevation().needed(file) &&
           replacement::leftoversOf(file) != replacement::Leftovers::None;
}

void repairInterruptedWrite() {
    if (madeByHelper(HostsRequest::Operation::Repair))
        return;
    const platform::HostsWriteLock lock;
    replacement::recover(files::privilegedTarget(path()));
}

} // namespace fp::sites::HostsFile
