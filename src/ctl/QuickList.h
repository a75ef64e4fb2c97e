#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fp::ctl {

// What the quick listing did.
enum class QuickOutcome {
    Listed,   // the listing is written
    HandOver, // the full program is to run the command line (see ListedSoFar)
    Failed,   // the listing broke off part way (the reason is on the standard error)
};

// `fleetpathctl list [--json]` without Qt, for the ordinary case only: the command line is
// exactly that, a sandbox (FLEETPATH_ROOT) is one the user may take, the hosts file is a regular
// file (no link), and nothing that an interrupted write left lies beside it. Everything else, every
// failure before the file is read included, is handed to the full program, which repairs and
// explains; so the quick listing never says anything the full program would not. A line beyond
// ASCII, which only the full program can decode, hands it the rest of the listing (ListedSoFar, in
// the environment).
QuickOutcome quickList(int argc, const char* const argv[], int out, int err);

// Where the quick listing stopped for a line beyond ASCII: the file, still open on this
// descriptor, where that line starts, and how many rows are written. The full program goes on
// from there, on the same file, whatever happened to the name meanwhile.
struct ListedSoFar {
    int fd = -1;
    long long offset = 0;
    std::int64_t rows = 0;
};
inline constexpr char kListedSoFarVariable[] = "FLEETPATH_CTL_LISTED_SO_FAR";
std::string describe(const ListedSoFar& listed);
// Nothing for a text that describe() did not write.
std::optional<ListedSoFar> listedSoFar(const char* text);

// Where the hosts file is, from the sandbox's folder (empty on the system).
struct HostsPlace {
    std::string folder;
    std::string name;
    std::string path() const { return folder + '/' + name; }
};
HostsPlace hostsPlace(std::string root);

} // namespace fp::ctl
