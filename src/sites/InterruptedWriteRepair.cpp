#include "sites/InterruptedWriteRepair.h"

#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"

namespace fp::sites {

QString interruptedWriteQuestion() {
    return QStringLiteral("An earlier change to the hosts file was interrupted, so the file may "
                          "be incomplete. Put it right now?");
}

void offerRepairOfInterruptedWrite(RunView& view) {
    const BusyState::Hold hold(view.busy());
    if (!hold.entered())
        return;
    try {
        if (!HostsFile::interruptedWriteNeedsHelper() ||
            view.ask(interruptedWriteQuestion()) != RunView::Yes || !view.isOpen())
            return;
        HostsFile::repairInterruptedWrite();
    } catch (const RuntimeError& failure) {
        if (view.isOpen())
            view.tell(failure.description());
    }
}

} // namespace fp::sites
