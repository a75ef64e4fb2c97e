#!/bin/sh
# Installs what is missing, builds everything with the tests and benchmarks, and runs every
# test (no display needed).
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/setup.sh test
fleetpath_configure "$BUILD_DIR" -DFLEETPATH_TESTS=ON -DFLEETPATH_BENCHMARKS=ON
cmake --build "$BUILD_DIR" --parallel
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD_DIR" --output-on-failure
# The fuzz targets' seed corpora, replayed under AddressSanitizer and UBSan (skipped, with a
# message, where clang is missing).
scripts/fuzz.sh --replay
