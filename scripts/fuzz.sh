#!/usr/bin/env bash
# Longer fuzz runs of the calculation core, by hand.
#
#   scripts/fuzz.sh            10,000,000 executions of each target
#   scripts/fuzz.sh 50000000   that many executions of each target
#   scripts/fuzz.sh 600s       600 seconds of each target
#   scripts/fuzz.sh brief      the few seconds each that the test command runs
#
# The text target runs a few thousand inputs a second under the sanitizers and
# the solver target about ten thousand, so the default takes hours.
#
# Builds the fuzz configuration in build-fuzz (VARNOK_FUZZ_BUILD overrides)
# and keeps the growing corpus and any crash outside the repository, in
# VARNOK_FUZZ_WORK (default: $TMPDIR/varnok-fuzz). The committed seeds in
# tests/fuzz/corpus are only read. A crash leaves its input in
# $VARNOK_FUZZ_WORK/artifacts; run the target on that file to replay it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_FUZZ_BUILD:-$root/build-fuzz}
work=${VARNOK_FUZZ_WORK:-${TMPDIR:-/tmp}/varnok-fuzz}
limit=${1:-10000000}

case $limit in
  brief) limit_flag= ;;
  *s) limit_flag=-max_total_time=${limit%s} ;;
  *) limit_flag=-runs=$limit ;;
esac
if [ "$limit" != brief ] && ! [[ ${limit%s} =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [EXECUTIONS | SECONDSs]" >&2
  exit 2
fi

# The whole build is instrumented from the configure line: the core gets
# coverage and sanitizers, and each target adds the libFuzzer main.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOK_FUZZ=ON -DVARNOK_CORE_ONLY=ON -DVARNOK_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake --build "$build" -j2 --target text_fuzz calculate_fuzz
if [ "$limit" = brief ]; then
  exec ctest --test-dir "$build" --output-on-failure -L fuzz
fi

mkdir -p "$work/artifacts"
failed=()
for target in text_fuzz calculate_fuzz; do
  mkdir -p "$work/$target"
  echo "== $target ($limit_flag)"
  # One target's crash must not keep the others from running.
  "$build/tests/fuzz/$target" "$limit_flag" -print_final_stats=1 \
    -dict="$root/tests/fuzz/varnok.dict" \
    -artifact_prefix="$work/artifacts/$target-" \
    "$work/$target" "$root/tests/fuzz/corpus/$target" || failed+=("$target")
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]} (inputs in $work/artifacts)" >&2
  exit 1
fi
