/*
 * Lays out on disk what a replacement of a file killed partway through leaves behind, so that
 * tests can check recovery from it. leaveAt writes the target with its torn content and mode, then
 * the backup of the old content, the new content and the journal beside it. Each file goes through
 * SandboxRoot::write and then chmod. writeJournal alone rewrites only the journal.
 */
#include "support/InterruptedWrite.h"

#include "platform/Replacement.h"
#include "support/SandboxRoot.h"

#include <sys/stat.h>
#include <xxhash.h>

namespace fp::test {

namespace {

// One line of the journal: the size, the 128-bit XXH3 digest (high half first) and the mode.
QByteArray journalLine(const char* what, const QByteArray& content, mode_t mode) {
    // The digest covers the whole content, and each 64-bit half is padded to 16 hex digits, so the
    // digest field is always 32 digits long.
    const XXH128_hash_t digest = XXH3_128bits(content.constData(), size_t(content.size()));
    return QByteArray(what) + ' ' + QByteArray::number(content.size()) + ' ' +
           QByteArray::number(qulonglong(digest.high64), 16).rightJustified(16, '0') +
           QByteArray::number(qulonglong(digest.low64), 16).rightJustified(16, '0') + ' ' +
           QByteArray::number(mode, 8) + '\n';
}

void writeWithMode(const QString& path, const QByteArray& content, mode_t mode) {
    // SandboxRoot::write lifts the owner write bit first, so a file that an earlier call left
    // read-only can be written again; chmod then sets the mode this file must end with.
    SandboxRoot::write(path, content);
    ::chmod(path.toUtf8().constData(), mode);
}

} // namespace

QByteArray InterruptedWrite::torn() const {
    if (written < 0)
        return next;
    // Example: old "abcdef", next "XY", written 1 gives next.left(1) = "X"; since 1 < 6 the old
    // tail "bcdef" follows, so the result is "Xbcdef".
    QByteArray content = next.left(written);
    if (written < old.size())
        content += old.mid(written);
    return content;
}

void InterruptedWrite::writeJournal(const QString& target) const {
    writeWithMode(platform::replacement::journalPathOf(target),
                  "fleetpath replacement journal 1\n" + journalLine("old", old, oldMode) +
                      journalLine("new", next, newMode),
                  0644);
}

void InterruptedWrite::leaveAt(const QString& target) const {
    writeWithMode(target, torn(), mode);
    writeWithMode(platform::replacement::backupPathOf(target), old, oldMode);
    writeWithMode(platform::replacement::newContentPathOf(target), next, newMode);
    writeJournal(target);
}

} // namespace fp::test
