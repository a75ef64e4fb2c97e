#include "ctl/QuickList.h"
#include "platform/PlainSystem.h"

#include <cstring>
#include <string>

namespace plain = fp::platform::plain;

// fleetpathctl: the hosts file's pins from a terminal or a script. This front starts without
// Qt and lists an ordinary hosts file itself (a list of a large file takes less time than
// loading Qt would); every other command line goes to the full program, in the same process.
int main(int argc, char* argv[]) {
    switch (fp::ctl::quickList(argc, argv, plain::kStandardOutput, plain::kStandardError)) {
    case fp::ctl::QuickOutcome::Listed:
        return 0;
    case fp::ctl::QuickOutcome::Failed:
        return 1;
    case fp::ctl::QuickOutcome::HandOver:
        break;
    }
    const std::string program = plain::libraryProgram("fleetpathctl-core");
    const int error = plain::runInPlace(program, argv);
    plain::writeAll(plain::kStandardError,
                    "fleetpathctl: cannot start " + program + ": " + std::strerror(error) + '\n');
    return 1;
}
