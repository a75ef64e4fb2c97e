#!/bin/sh
# Configures and builds into build/ (or $FLEETPATH_BUILD_DIR): a packager's plain build, the
# program, its helper, the updater and the help; tests and benchmarks only where the build
# folder was configured with them (scripts/test.sh does).
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
fleetpath_configure "$BUILD_DIR"
cmake --build "$BUILD_DIR" --parallel
