#!/bin/sh
# Installs what is missing, builds, and runs every test (no display needed).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR="${FLEETPATH_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD_DIR" --output-on-failure
# The fuzz targets' seed corpora, replayed under AddressSanitizer and UBSan (skipped, with a
# message, where clang is missing).
scripts/fuzz.sh --replay
