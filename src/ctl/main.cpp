#include "ctl/Commands.h"
#include "platform/Elevation.h"

#include <QCoreApplication>

#include <cstdio>

// fleetpathctl: the hosts file's pins from a terminal or a script. No window, no display and
// no instance lock: it may run beside the program, and its writes check that the file still
// holds what they read.
int main(int argc, char* argv[]) {
    // The elevation's helper process and the look-ups wait on the event loop's sources.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    fp::ctl::Console console(stdout, stderr, stdin);
    const int status = fp::ctl::runCommandLine(arguments, console);
    // The helper ends once its input closes; pkexec runs as root and cannot be ended from here.
    fp::platform::elevation().endSession();
    std::fflush(stdout);
    return status;
}
