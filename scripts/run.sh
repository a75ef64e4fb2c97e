#!/bin/sh
# Installs what running needs when it is missing, builds the program, its helper and the help,
# and starts Fleetpath. Arguments go to the program.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/setup.sh run
fleetpath_configure "$BUILD_DIR"
cmake --build "$BUILD_DIR" --parallel --target fleetpath fleetpath-hosts-helper fleetpath_help
if [ -n "${FLEETPATH_ROOT:-}" ]; then
    mkdir -p "$FLEETPATH_ROOT/windows" "$FLEETPATH_ROOT/program" "$FLEETPATH_ROOT/home" \
        "$FLEETPATH_ROOT/registry" "$FLEETPATH_ROOT/program/help"
    # The sandbox's program folder stands for the installed data folder too: it needs the help.
    cp resources/help/* "$FLEETPATH_ROOT/program/help/"
fi
exec "$BUILD_DIR/src/fleetpath" "$@"
