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
    # The sandbox is the user's alone (the program refuses any other): its folders are made
    # so that nobody else may write them, and nothing is copied into a folder that is a link,
    # another user's, or writable by others (the program says why it refuses it).
    (umask 077 && mkdir -p "$FLEETPATH_ROOT") || true
    if [ -L "$FLEETPATH_ROOT" ] || [ ! -O "$FLEETPATH_ROOT" ] ||
        [ -n "$(find "$FLEETPATH_ROOT" -maxdepth 0 -perm /022)" ]; then
        exec "$BUILD_DIR/src/fleetpath" "$@"
    fi
    (umask 077 && mkdir -p "$FLEETPATH_ROOT/windows" "$FLEETPATH_ROOT/program" \
        "$FLEETPATH_ROOT/home" "$FLEETPATH_ROOT/registry" "$FLEETPATH_ROOT/program/help")
    # The sandbox's program folder stands for the installed data folder too: it needs the help.
    cp resources/help/* "$FLEETPATH_ROOT/program/help/"
fi
exec "$BUILD_DIR/src/fleetpath" "$@"
