/*
 * Hands the command line to runFleetpath and returns its result as the exit code.
 */
#include "ui/Startup.h"

int main(int argc, char* argv[]) {
    return fp::ui::runFleetpath(argc, argv);
}
