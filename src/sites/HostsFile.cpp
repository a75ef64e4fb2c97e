#include "sites/HostsFile.h"

#include "platform/Elevation.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "sites/HostsLines.h"
#include "sites/HostsRequest.h"
#include "sites/SystemNames.h"

#include <QSysInfo>

#include <limits>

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
    const QByteArray content = files::readAll(path());
    std::int64_t sites = 0;
    forEachLine(content, [&](const LineSpan& line) {
        if (line.end > line.start && content[line.start] != '#')
            ++sites;
    });
    if (sites > std::numeric_limits<std::int32_t>::max())
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(sites);
}

SiteList read() {
    const QString file = path();
    recover(file);
    return SiteList::fromBytes(files::readAll(file));
}

void append(const QString& address, const QString& host, const QString& comment) {
    if (madeByHelper(HostsRequest::Operation::Append,
                     HostsRequest::appendPayload(address, host, comment)))
        return;
    const QString file = files::privilegedTarget(path());
    recover(file);
    writeUnlocked(file, [&] {
        QByteArray line = formatSiteEntry(address, host, comment);
        const std::optional<char> last = files::lastByte(file);
        if (last && *last != '\n' && *last != '\r')
            line.prepend("\r\n");
        files::append(file, line);
    });
}

void save(const SiteList& rows) {
    const QByteArray content = rows.toBytes();
    if (madeByHelper(HostsRequest::Operation::Save, content))
        return;
    replacement::BytesSource source(content);
    replaceWith(source);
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
        const QByteArrayView text =
            QByteArrayView(content).sliced(line.start, line.end - line.start);
        if (!isSystemNameLine(text, machine))
            return;
        kept += text;
        kept += "\r\n";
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
