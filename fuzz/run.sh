#!/bin/sh
# Builds the fuzz targets with the fuzz preset and runs each one for a bounded time from its
# seeds. A crash, a leak, an overflow or undefined behaviour ends it with a non-zero status; the
# input that caused it is kept in build/fuzz/artifacts/.
#   fuzz/run.sh              about a minute per target
#   QARN_FUZZ_SECONDS=600 fuzz/run.sh
set -eu
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${QARN_FUZZ_SECONDS:-60}"
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

ARTIFACTS=build/fuzz/artifacts
# New inputs go to a working corpus in the build tree; the seeds in the repository stay as
# they are.
WORK=build/fuzz/corpus/logreader
mkdir -p "$ARTIFACTS" "$WORK"

ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    build/fuzz/fuzz/qarn_logreader_fuzz \
    -max_total_time="$SECONDS_PER_TARGET" \
    -max_len=65536 \
    -timeout=30 \
    -rss_limit_mb=4096 \
    -print_final_stats=1 \
    -dict=fuzz/logreader.dict \
    -artifact_prefix="$ARTIFACTS/" \
    "$WORK" fuzz/corpus
