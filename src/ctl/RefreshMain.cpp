#include "ctl/Commands.h"

// fleetpathctl's refresh, which fleetpathctl hands its command line to: the same command line,
// with the refresh carried out here.
int main(int argc, char* argv[]) {
    return fp::ctl::commandLineMain(argc, argv, &fp::ctl::refresh);
}
