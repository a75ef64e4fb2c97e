#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/Files.h"
#include "platform/RuntimeError.h"

#include <functional>
#include <optional>

// Replacing the whole content of a file so that it is never left partial, and putting right
// what an interrupted replacement left. Failures throw fp::RuntimeError.
//
// The new content goes to a temporary file beside the target, named so that the program knows
// its own leftovers (".NAME.fleetpath-PID.XXXXXX", locked while its save runs), and carries
// the file's owner and final mode; it is flushed and renamed over the target, and the folder
// is flushed after. Every step works in the target's folder, opened once: the checks, the
// temporary file, the records below, the rename and the write in place all name files in that
// one folder, so that nothing renamed on the way to it meanwhile can lead them elsewhere. A
// target given as a path has its symbolic links followed, once, at the start: the file they
// lead to is replaced in its own folder. A held target (files::Target, as privilegedTarget
// gives it) is replaced under its very name, never followed: a link put there is refused.
// Where the rename is refused (a bind-mounted file), the content is written in place
// under a journal: a verified copy of the old content ("NAME.fleetpath-backup"), the new
// content ("NAME.fleetpath-new") and a small journal ("NAME.fleetpath-journal") that records
// the size and digest of both are made first, so that an interrupted write can be told apart
// from any later change by its facts. A write that cannot be made safe that way (the folder
// takes no new files) is refused with its reason.
namespace fp::platform::replacement {

// Where the new content comes from: piece by piece, so that content of any size costs a
// bounded amount of memory. A failure that read() throws abandons the replacement before the
// target is touched.
class Source {
public:
    virtual ~Source() = default;
    // Fills up to `capacity` bytes of `buffer`; returns how many, 0 at the end of the content.
    virtual qsizetype read(char* buffer, qsizetype capacity) = 0;

protected:
    Source() = default;
    Source(const Source&) = default;
    Source& operator=(const Source&) = default;
};

// Content that is in memory already.
class BytesSource final : public Source {
public:
    explicit BytesSource(QByteArrayView bytes) : m_bytes(bytes) {}
    qsizetype read(char* buffer, qsizetype capacity) override;

private:
    QByteArrayView m_bytes;
};

// Asked right before the new content takes the file's place: false when the file is no longer
// the one the content was made from (another program changed it meanwhile).
using StillCurrent = std::function<bool()>;

// The file was changed by another program while its new content was made: nothing was written.
class TargetChanged : public RuntimeError {
public:
    explicit TargetChanged(const QString& path);
};

// Replaces the content of the file at `path` by everything `content` yields. The file keeps
// its mode, changed by `attributes` when given (files::Attribute values). What an interrupted
// replacement left is put right first (see recover). When `stillCurrent` answers false right
// before the replacement, it is abandoned with TargetChanged.
void replace(const files::Target& target, Source& content,
             std::optional<int> attributes = std::nullopt, const StillCurrent& stillCurrent = {});

// Puts right what interrupted replacements of the file left. Temporary files that no running
// save holds are removed. After an interrupted write in place the journal decides: a file
// that holds the old or the new content as a whole only gets its mode back; a file torn by
// the write (the new content up to some point, the old one after it) gets the old content
// back; anything else is a later change by other hands and is kept, while the backup is set
// aside under a name that says so and a failure reports where. A write that is still running
// holds its journal and is left alone.
void recover(const files::Target& target);

// What interrupted replacements left beside the file, seen from its folder's names alone (no
// right to write is needed).
enum class Leftovers {
    None,
    Temporaries,      // temporary files of saves that no longer run
    InterruptedWrite, // a write in place that did not finish: the file may be torn
};
Leftovers leftoversOf(const files::Target& target);

// The names of the program's own files beside the target named `name`.
bool isTemporaryOf(const QString& candidate, const QString& name);
QString backupPathOf(const QString& path);
QString journalPathOf(const QString& path);
QString newContentPathOf(const QString& path);

} // namespace fp::platform::replacement
