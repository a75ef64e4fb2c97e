#!/bin/sh
# The libFuzzer targets of tests/fuzz, built with clang under AddressSanitizer and UBSan into
# build-fuzz/ (or $FLEETPATH_FUZZ_BUILD_DIR).
#
#   scripts/fuzz.sh TARGET [SECONDS]   fuzz one target (hosts_lines, parse_string, reg_hive, ...)
#                                      for SECONDS (default 600); new inputs and any crash go to
#                                      build-fuzz/work/TARGET, the seeds in the tree stay as they are
#   scripts/fuzz.sh --replay           run every seed corpus once (part of scripts/test.sh)
#   scripts/fuzz.sh --list             the targets
#
# A target is tests/fuzz/TARGET.cpp with its seeds in tests/fuzz/corpus/TARGET/.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
FUZZ_DIR="${FLEETPATH_FUZZ_BUILD_DIR:-build-fuzz}"

targets() {
    for folder in tests/fuzz/corpus/*/; do basename "$folder"; done
}

if [ "${1:-}" = "--list" ]; then
    targets
    exit 0
fi

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is missing, so the fuzz targets are skipped (scripts/setup.sh installs clang)"
    exit 0
fi

if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
    CC=clang CXX=clang++ fleetpath_configure "$FUZZ_DIR" \
        -DFLEETPATH_FUZZ=ON -DFLEETPATH_TESTS=OFF -DFLEETPATH_BENCHMARKS=OFF
fi
cmake --build "$FUZZ_DIR" --target fuzz_all

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ "${1:-}" = "--replay" ]; then
    mkdir -p "$FUZZ_DIR/work"
    for target in $(targets); do
        log="$FUZZ_DIR/work/replay-$target.log"
        if "$FUZZ_DIR/tests/fuzz/fuzz_$target" -runs=0 "tests/fuzz/corpus/$target" >"$log" 2>&1; then
            echo "fuzz: $target: $(grep -E '^Done' "$log") over the seeds in tests/fuzz/corpus/$target"
        else
            cat "$log"
            echo "fuzz: $target fails on a seed of tests/fuzz/corpus/$target (see above)" >&2
            exit 1
        fi
    done
    exit 0
fi

target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS] | --replay | --list}"
seconds="${2:-600}"
if [ ! -d "tests/fuzz/corpus/$target" ]; then
    echo "fuzz: no target $target; the targets are: $(targets | tr '\n' ' ')" >&2
    exit 2
fi
work="$FUZZ_DIR/work/$target"
mkdir -p "$work"
# Long seeds (hives of 800 KB) are replayed whole by --replay; fuzzing works on short inputs,
# except where length itself brings faults out: hives of many keys and values, news of more
# paragraphs than the reader shows, hosts files of many lines (a line split that is not linear
# shows as a slow input).
case "$target" in
reg_hive) max_len=1048576 ;;
hosts_lines) max_len=131072 ;;
rtf_fuzz) max_len=131072 ;;
*) max_len=8192 ;;
esac
exec "$FUZZ_DIR/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work" "tests/fuzz/corpus/$target"
