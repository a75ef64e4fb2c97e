#include "sites/HostsFile.h"

#include "platform/ContentDigest.h"
#include "platform/Elevation.h"
#include "platform/ErrorNumbers.h"
#include "platform/FileReader.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "sites/HostsLines.h"
#include "sites/HostsRequest.h"
#include "sites/SystemNames.h"

#include <QSysInfo>

#include <limits>
#include <memory>
#include <optional>

namespace fp::sites::HostsFile {

namespace files = platform::files;
namespace replacement = platform::replacement;

namespace {

constexpr int kWritable = files::Archive;
constexpr int kReadOnly = files::Archive | files::ReadOnly;

// Runs a write with the read-only attribute lifted; the file is read-only after it, or has its
// attributes from before when nothing was written.
template <class Write> void writeUnlocked(const QString& file, Write&& write) {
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

// Writes the running user may not make go to the privileged helper; true when it made this
// one (a failure it reports is thrown as the run-time error it names).
bool madeByHelper(HostsRequest::Operation operation, const QByteArray& payload = {}) {
    platform::IElevation& elevation = platform::elevation();
    if (!elevation.needed(path()))
        return false;
    const QByteArray reply = elevation.send(HostsRequest::encode({operation, payload}));
    if (const std::optional<HostsRequest::Failure> failure = HostsRequest::parseReply(reply))
        throw RuntimeError(failure->number, failure->description);
    return true;
}

// Puts right what an interrupted write left beside the file. Where the running user may not
// write the file, the helper does it before its own first write: tidying here would fail on
// the folder's permissions (and asking for a password at start-up is not wanted).
void recover(const QString& file) {
    if (!platform::elevation().needed(file))
        replacement::recover(file);
}

// The file is read through a buffer of this size, reused piece after piece.
constexpr qint64 kReadPiece = 256 * 1024;
constexpr qsizetype kDigestStep = 8 * 1024;

// Reads the rest of the file once, handing each piece to `take`.
template <class Take> void readThrough(files::FileReader& reader, Take&& take) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
    while (const qint64 got = reader.read(buffer.get(), kReadPiece))
        take(QByteArrayView(buffer.get(), got));
}

// The lines of the file, read by position from the file held open.
class FileBytes final : public LineBytes {
public:
    explicit FileBytes(files::FileReader reader) : m_reader(std::move(reader)) {}
    bool read(qint64 offset, qint64 length, char* into) const override {
        try {
            return m_reader.readAt(offset, into, length) == length;
        } catch (const RuntimeError&) {
            return false;
        }
    }

private:
    files::FileReader m_reader;
};

FileRows readRows(const QString& file) {
    files::FileReader reader = files::FileReader::open(file);
    const files::FileStamp stamp = reader.stamp();
    const qint64 takenAt = files::wallClockNs();
    LineIndex index;
    index.reserveFor(stamp.size);
    LineEnd firstEnd = LineEnd::None;
    platform::ContentDigest digest;
    LineSplitter splitter;
    const auto take = [&](const LineSpan& line) {
        index.append(line.fullLength());
        if (firstEnd == LineEnd::None)
            firstEnd = line.lineEnd;
    };
    readThrough(reader, [&](QByteArrayView piece) {
        // A few KiB at a time, both while they are in the nearest cache.
        for (qsizetype at = 0; at < piece.size(); at += kDigestStep) {
            const QByteArrayView step = piece.sliced(at, std::min(kDigestStep, piece.size() - at));
            digest.add(step);
            splitter.feed(step, take);
        }
    });
    splitter.finish(take);
    const FileFingerprint fingerprint(stamp, index.size(), digest.value(), takenAt);
    auto lines = std::make_shared<SourceLines>();
    lines->index = std::move(index);
    lines->firstEnd = firstEnd;
    lines->bytes = std::make_shared<FileBytes>(std::move(reader));
    return {SiteList(std::move(lines)), fingerprint};
}

// The rows of content just written to the file: the file is opened again to read them from,
// but not read; when it holds something else already, the rows keep the content in memory.
FileRows writtenRows(SiteList::Written written) {
    const qint64 takenAt = files::wallClockNs();
    const qint64 size = written.bytes.size();
    const platform::ContentDigest::Value digest = platform::ContentDigest::of(written.bytes);
    auto lines = std::make_shared<SourceLines>();
    lines->firstEnd = firstLineEnd(written.bytes);
    lines->index = std::move(written.index);
    files::FileStamp stamp;
    try {
        files::FileReader reader = files::FileReader::open(path());
        stamp = reader.stamp();
        if (stamp.size == size)
            lines->bytes = std::make_shared<FileBytes>(std::move(reader));
    } catch (const RuntimeError&) {
    }
    if (!lines->bytes)
        lines->bytes = bytesInMemory(std::move(written.bytes));
    return {SiteList(std::move(lines)), FileFingerprint(stamp, size, digest, takenAt)};
}

// The line end that lines the program writes get: the first one in the file, LF without one.
LineEnd lineEndOf(QByteArrayView content) {
    const LineEnd first = firstLineEnd(content);
    return first == LineEnd::None ? LineEnd::Lf : first;
}

// A file of up to this many lines takes new entries at its end.
constexpr std::int32_t kAppendedUpTo = 1000;

bool isBlankOrComment(QByteArrayView line) {
    const QByteArrayView text = line.trimmed();
    return text.isEmpty() || text.startsWith('#');
}

// Where a new entry goes in a file of more than kAppendedUpTo lines: right after the last
// SiteEntry among the first kAppendedUpTo lines, or else right after the leading comment,
// blank and loop-back lines. Nothing for a smaller file, which is appended to.
std::optional<qint64> placeNearTheTop(QByteArrayView content) {
    std::int32_t lines = 0;
    bool leading = true;
    qint64 afterLeading = 0;
    std::optional<qint64> afterLastEntry;
    forEachLine(content, [&](const LineSpan& line) {
        const bool early = ++lines <= kAppendedUpTo;
        if (!early && !leading)
            return;
        const QByteArrayView text = content.sliced(line.start, line.length());
        const qint64 next = line.start + line.fullLength();
        leading = leading && (isBlankOrComment(text) || isLoopBackLine(text));
        if (leading)
            afterLeading = next;
        if (early && isSiteEntry(text))
            afterLastEntry = next;
    });
    if (lines <= kAppendedUpTo)
        return std::nullopt;
    return afterLastEntry.value_or(afterLeading);
}

bool endsOpen(QByteArrayView content) {
    return !content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r');
}

} // namespace

QString path() {
    return platform::hostsFile();
}

void createIfMissing() {
    const QString file = files::privilegedTarget(path());
    recover(file);
    if (files::fileExists(file) || madeByHelper(HostsRequest::Operation::Create))
        return;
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
    return readRows(file);
}

bool holds(FileFingerprint& fingerprint) {
    const std::optional<files::FileStamp> now = files::stampOf(path());
    if (!now)
        return false;
    switch (fingerprint.judge(*now)) {
    case FileFingerprint::Verdict::Same:
        return true;
    case FileFingerprint::Verdict::Changed:
        return false;
    case FileFingerprint::Verdict::CompareDigests:
        break;
    }
    files::FileReader reader = files::FileReader::open(path());
    const files::FileStamp stamp = reader.stamp();
    const qint64 takenAt = files::wallClockNs();
    platform::ContentDigest digest;
    qint64 size = 0;
    readThrough(reader, [&](QByteArrayView piece) {
        digest.add(piece);
        size += piece.size();
    });
    if (size != fingerprint.size() || digest.value() != fingerprint.digest())
        return false;
    fingerprint.restamp(stamp, takenAt);
    return true;
}

void append(const QString& address, const QString& host, const QString& comment) {
    if (madeByHelper(HostsRequest::Operation::Append,
                     HostsRequest::appendPayload(address, host, comment)))
        return;
    const QString file = files::privilegedTarget(path());
    recover(file);
    const QByteArray content = files::readAll(file);
    const LineEnd end = lineEndOf(content);
    QByteArray line = formatSiteEntry(address, host, comment, end);
    const std::optional<qint64> place = placeNearTheTop(content);
    if (!place) {
        writeUnlocked(file, [&] {
            if (endsOpen(content))
                line.prepend(lineEndBytes(end));
            files::append(file, line);
        });
        return;
    }
    const QByteArrayView before = QByteArrayView(content).first(*place);
    const QByteArrayView after = QByteArrayView(content).sliced(*place);
    if (endsOpen(before))
        line.prepend(lineEndBytes(end));
    // A lone CR before an empty LF line would read as one CR LF.
    if (end == LineEnd::Cr && after.startsWith('\n'))
        line.append('\n');
    QByteArray replaced;
    replaced.reserve(content.size() + line.size());
    replaced.append(before).append(line).append(after);
    files::replaceContents(file, replaced, kReadOnly);
}

FileRows save(const SiteList& rows) {
    SiteList::Written written = rows.render();
    if (!madeByHelper(HostsRequest::Operation::Save, written.bytes)) {
        replacement::BytesSource source(written.bytes);
        replaceWith(source);
    }
    return writtenRows(std::move(written));
}

void replaceWith(replacement::Source& content) {
    // The new file is read-only before it takes the old one's place (the replacement puts
    // right an interrupted write first).
    replacement::replace(files::privilegedTarget(path()), content, kReadOnly);
}

std::int32_t clear() {
    const QString file = path();
    recover(file);
    const QByteArray content = files::readAll(file);
    const QString machine = QSysInfo::machineHostName();
    QByteArray kept;
    std::int32_t keptLines = 0;
    forEachLine(content, [&](const LineSpan& line) {
        const QByteArrayView whole = QByteArrayView(content).sliced(line.start, line.fullLength());
        if (!isSystemNameLine(whole.first(line.length()), machine))
            return;
        // Kept exactly, line end included.
        kept += whole;
        ++keptLines;
    });
    save(SiteList::fromBytes(kept));
    return keptLines;
}

QString otherListPath() {
    return platform::otherHostsList();
}

void restoreOtherList() {
    if (madeByHelper(HostsRequest::Operation::Restore))
        return;
    const QString other = files::privilegedTarget(otherListPath());
    const QString file = files::privilegedTarget(path());
    recover(file);
    if (files::fileExists(file))
        files::setAttributes(file, kWritable);
    try {
        files::rename(other, file);
    } catch (const RuntimeError&) {
        // A hosts file that cannot be renamed over (a bind mount) takes the content instead.
        if (!files::fileExists(other))
            throw;
        files::replaceContents(file, files::readAll(other));
        files::remove(other);
    }
}

bool interruptedWriteNeedsHelper() {
    const QString file = path();
    return platform::elevation().needed(file) &&
           replacement::leftoversOf(file) != replacement::Leftovers::None;
}

void repairInterruptedWrite() {
    if (madeByHelper(HostsRequest::Operation::Repair))
        return;
    replacement::recover(files::privilegedTarget(path()));
}

} // namespace fp::sites::HostsFile
