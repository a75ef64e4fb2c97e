#include "sites/HostsFile.h"

#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"
#include "sites/HostsLines.h"

#include <limits>

namespace fp::sites::HostsFile {

namespace files = platform::files;

namespace {

constexpr int kWritable = files::Archive;
constexpr int kReadOnly = files::Archive | files::ReadOnly;

// Runs a write with the read-only attribute lifted, and puts it back however the write ends.
template <class Write> void writeUnlocked(const QString& file, Write&& write) {
    files::setAttributes(file, kWritable);
    try {
        write();
    } catch (...) {
        try {
            if (files::fileExists(file))
                files::setAttributes(file, kReadOnly);
        } catch (...) {
        }
        throw;
    }
    files::setAttributes(file, kReadOnly);
}

} // namespace

QString path() {
    return files::resolve(platform::windowsDirectory(), QStringLiteral("Hosts"));
}

void createIfMissing() {
    const QString file = path();
    files::recoverInterruptedWrite(file);
    if (files::fileExists(file))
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
    files::recoverInterruptedWrite(file);
    return SiteList::fromBytes(files::readAll(file));
}

void append(const QString& address, const QString& host, const QString& comment) {
    const QString file = path();
    files::recoverInterruptedWrite(file);
    writeUnlocked(file, [&] {
        QByteArray line = formatSiteEntry(address, host, comment);
        const std::optional<char> last = files::lastByte(file);
        if (last && *last != '\n' && *last != '\r')
            line.prepend("\r\n");
        files::append(file, line);
    });
}

void save(const SiteList& rows) {
    // The new file is read-only before it takes the old one's place.
    files::replaceContents(path(), rows.toBytes(), kReadOnly);
}

void clear() {
    save(SiteList());
}

QString otherListPath() {
    return files::resolve(platform::windowsDirectory(), QStringLiteral("Hosts.lit"));
}

void restoreOtherList() {
    const QString other = otherListPath();
    const QString file = path();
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

} // namespace fp::sites::HostsFile
