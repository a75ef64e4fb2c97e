# Sourced by the scripts from the top of the source tree: the one build folder and the one
# configure line they share.

# The build folder: build/, or $FLEETPATH_BUILD_DIR.
BUILD_DIR="${FLEETPATH_BUILD_DIR:-build}"

# fleetpath_configure DIR [CMAKE OPTIONS...]: configures DIR with Ninja and the options given
# (FLEETPATH_TESTS, FLEETPATH_BENCHMARKS, FLEETPATH_FUZZ, ...). A folder configured before keeps
# the options it has unless they are given again.
fleetpath_configure() {
    dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
