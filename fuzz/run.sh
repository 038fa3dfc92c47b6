#!/bin/sh
# Builds the fuzz targets with the fuzz preset and runs each one for a bounded time from its
# seeds. A crash, a leak, an overflow or undefined behaviour ends it with a non-zero status; the
# input that caused it is kept in build/fuzz/artifacts/.
#   fuzz/run.sh                                      about a minute per target
#   QARN_FUZZ_SECONDS=600 fuzz/run.sh                ten minutes
#   QARN_FUZZ_SECONDS=3600 QARN_FUZZ_JOBS=4 fuzz/run.sh    an hour on four workers
# Inputs may grow to 128 KB at once (no slow growth of the length): the seeds hold texts,
# attribute lists and comments of tens of kilobytes, where the parser's memory layout changes.
set -eu
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${QARN_FUZZ_SECONDS:-60}"
JOBS="${QARN_FUZZ_JOBS:-1}"
# Several workers write their logs to build/fuzz/fuzz-<n>.log; one writes to the terminal.
PARALLEL=""
if [ "$JOBS" -gt 1 ]; then
    PARALLEL="-jobs=$JOBS -workers=$JOBS"
fi
cmake --preset fuzz
cmake --build --preset fuzz -j "${QARN_BUILD_JOBS:-$(nproc)}"

ARTIFACTS=build/fuzz/artifacts
mkdir -p "$ARTIFACTS"
ROOT="$(pwd)"

# Runs one target from the shared seeds. New inputs go to a working corpus of its own in the
# build tree; the seeds in the repository stay as they are.
run_target() {
    work="build/fuzz/corpus/$1"
    mkdir -p "$ROOT/$work"
    echo "=== fuzz/run.sh: qarn_$1_fuzz for $SECONDS_PER_TARGET s"
    # From build/fuzz, where several workers leave their logs.
    (cd "$ROOT/build/fuzz" &&
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$ROOT/build/fuzz/fuzz/qarn_$1_fuzz" \
            -max_total_time="$SECONDS_PER_TARGET" \
            -max_len=131072 \
            -len_control=0 \
            $PARALLEL \
            -timeout=30 \
            -rss_limit_mb=4096 \
            -print_final_stats=1 \
            -dict="$ROOT/fuzz/logreader.dict" \
            -artifact_prefix="$ROOT/$ARTIFACTS/$1-" \
            "$ROOT/$work" "$ROOT/fuzz/corpus")
}

# The reader on its own, then the reader in pieces against the sequential reader.
run_target logreader
run_target logreader_split
