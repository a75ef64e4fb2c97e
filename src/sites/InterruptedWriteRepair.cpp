/*
 * Asks once at start-up whether the helper should mend an interrupted hosts-file write. The view's
 * busy state is held for the whole step, and the step returns at once when it is already held.
 */
#include "sites/InterruptedWriteRepair.h"

#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"

namespace fp::sites {

QString interruptedWriteQuestion() {
    // Short enough for the question dialog's three lines.
    return QStringLiteral("An earlier change to the hosts file was interrupted. Put the file "
                          "right now?");
}

void offerRepairOfInterruptedWrite(run::RunView& view) {
    const run::BusyState::Hold hold(view.busy());
    if (!hold.entered())
        return;
    try {
        // isOpen is checked after the question because the window may have closed while it was
        // open.
        if (!HostsFile::interruptedWriteNeedsHelper() ||
            view.ask(interruptedWriteQuestion()) != run::Answer::Yes || !view.isOpen())
            return;
        HostsFile::repairInterruptedWrite();
    } catch (const RuntimeError& failure) {
        // A failure is told only while the window is still open.
        if (view.isOpen())
            view.tell(run::Message::done(failure.description()));
    }
}

} // namespace fp::sites
