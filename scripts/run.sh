#!/bin/sh
# Installs what is missing, builds, and starts Fleetpath. Arguments go to the program.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR="${FLEETPATH_BUILD_DIR:-build}"
if [ -n "${FLEETPATH_ROOT:-}" ]; then
    mkdir -p "$FLEETPATH_ROOT/windows" "$FLEETPATH_ROOT/program" "$FLEETPATH_ROOT/home" \
        "$FLEETPATH_ROOT/registry" "$FLEETPATH_ROOT/program/help"
    # The sandbox's program folder stands for the installed data folder too: it needs the help.
    cp resources/help/* "$FLEETPATH_ROOT/program/help/"
fi
exec "$BUILD_DIR/src/fleetpath" "$@"
