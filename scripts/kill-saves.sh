#!/bin/sh
# Kills saves of the hosts file at random moments, KILLS times for each way of saving (the
# rename, and the write in place inside a mount namespace). The privileged helper makes the
# saves, as it does for an ordinary user; after each kill, that user's next start looks for
# leftovers and has the helper put them right, and now and then the file is edited by hand in
# between. The run reports torn files, rolled-back edits, wrong modes or owners and files left
# behind; run as root, the next starts run as the user nobody. The test suite runs 200 of each;
# this runs as many as asked.
#   scripts/kill-saves.sh [KILLS]      (default 2000)
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
fleetpath_configure "$BUILD_DIR" -DFLEETPATH_TESTS=ON
cmake --build "$BUILD_DIR" --target test_sites
FLEETPATH_KILLS="${1:-2000}" QT_QPA_PLATFORM=offscreen \
    "$BUILD_DIR/tests/sites/test_sites" --gtest_filter='SaveKillTest.*'
