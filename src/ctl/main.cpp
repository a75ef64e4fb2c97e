#include "ctl/Commands.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"

#include <QCoreApplication>

namespace {

// `refresh` is carried out by the program beside this one that links the resolver and the
// probe, so that every other command starts without loading their libraries.
int handOverRefresh(const fp::ctl::Invocation&, fp::ctl::Console&) {
    QStringList arguments = QCoreApplication::arguments();
    const QString program = fp::platform::libraryProgram(QStringLiteral("fleetpathctl-refresh"));
    fp::platform::runInPlace(program, arguments);
}

} // namespace

// fleetpathctl: the hosts file's pins from a terminal or a script. No window, no display and
// no instance lock: it may run beside the program, and its writes check that the file still
// holds what they read.
int main(int argc, char* argv[]) {
    return fp::ctl::commandLineMain(argc, argv, &handOverRefresh);
}
