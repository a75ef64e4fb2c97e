#pragma once

#include <string>

namespace fp::ctl {

// What the quick listing did.
enum class QuickOutcome {
    Listed,   // the listing is written
    HandOver, // nothing is written: the full program is to run the command line
    Failed,   // the listing broke off part way (the reason is on the standard error)
};

// `fleetpathctl list [--json]` without Qt, for the ordinary case only: the command line is
// exactly that, the hosts file is a plain ASCII regular file (no link), and nothing that an
// interrupted write left lies beside it. Everything else, every failure before anything is
// written included, is handed to the full program, which decodes, repairs and explains; so the
// quick listing never says anything the full program would not.
QuickOutcome quickList(int argc, const char* const argv[], int out, int err);

// Where the hosts file is, from the sandbox root (FLEETPATH_ROOT, may be empty).
struct HostsPlace {
    std::string folder;
    std::string name;
    std::string path() const { return folder + '/' + name; }
};
HostsPlace hostsPlace(std::string root);

} // namespace fp::ctl
