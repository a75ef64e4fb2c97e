#pragma once

#include "run/RunView.h"

#include <QString>

namespace fp::sites {

// A start-up step. When a write of the system's hosts file was interrupted and the running
// user may not put it right (the file may be torn, and nothing else would mend it before the
// next write through the helper), the user is asked once, and on Yes the helper puts it right:
// one authentication. A failure is told. Without leftovers, or where the user may write the
// file (the next read or write mends it), nothing is asked.
void offerRepairOfInterruptedWrite(run::RunView& view);

// "An earlier change to the hosts file was interrupted. ..."
QString interruptedWriteQuestion();

} // namespace fp::sites
