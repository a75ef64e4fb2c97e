#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace fp::test {

// What a write in place of `target` from `old` to `next` leaves when it is killed after
// `written` bytes of the new content: the file torn (the new content up to there, the old one
// after it, at its old length when that is longer) with `mode`, and beside it the backup, the
// new content and the journal, with the old mode `oldMode` and the final mode `newMode`. A
// `written` of -1 leaves the file as a finished write does, with its final content.
struct InterruptedWrite {
    QByteArray old;
    QByteArray next;
    qsizetype written = 0;
    mode_t oldMode = 0444;
    mode_t newMode = 0444;
    mode_t mode = 0644; // the target's mode as the kill left it (the write bit lifted)

    // The content the target holds after the kill.
    QByteArray torn() const;
    // Writes the target and the records beside it.
    void leaveAt(const QString& target) const;
    // Writes only the journal (the records beside it are left as they are).
    void writeJournal(const QString& target) const;
};

} // namespace fp::test
