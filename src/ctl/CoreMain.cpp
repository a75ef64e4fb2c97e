#include "ctl/Commands.h"

// fleetpathctl's full program, which the front (QuickMain.cpp) hands every command line to that
// it does not list itself. No window, no display and no instance lock: it may run beside the
// program, and its writes check that the file still holds what they read.
int main(int argc, char* argv[]) {
    return fp::ctl::commandLineMain(argc, argv);
}
