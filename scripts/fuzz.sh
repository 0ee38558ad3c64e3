#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Longer fuzz runs of the calculation core, by hand.
#
#   scripts/fuzz.sh                     10,000,000 executions of each target
#   scripts/fuzz.sh 100000000           that many executions of each target
#   scripts/fuzz.sh 600s                600 seconds of each target
#   scripts/fuzz.sh --fast 100000000    the same without AddressSanitizer
#   scripts/fuzz.sh brief               the few seconds each that the test command runs
#
# Under AddressSanitizer and UndefinedBehaviorSanitizer the text target runs
# about 3,000 inputs a second on a core and the solver about 8,000; --fast
# keeps UndefinedBehaviorSanitizer and the floating-point traps and runs about
# 12,000 and 45,000 (AddressSanitizer makes every thrown exception slow).
# Each target runs as one libFuzzer job per core; the jobs write their output
# to $VARNOK_FUZZ_WORK/TARGET.logs and the script adds up their figures.
#
# Builds in build-fuzz, or build-fuzz-fast with --fast (VARNOK_FUZZ_BUILD
# overrides), and keeps the growing corpus and any crash outside the
# repository, in VARNOK_FUZZ_WORK (default: $TMPDIR/varnok-fuzz). The
# committed seeds in tests/fuzz/corpus are only read. A crash leaves its input
# in $VARNOK_FUZZ_WORK/artifacts; run the target on that file to replay it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=address,undefined
build=${VARNOK_FUZZ_BUILD:-$root/build-fuzz}
if [ "${1:-}" = --fast ]; then
  sanitize=undefined
  build=${VARNOK_FUZZ_BUILD:-$root/build-fuzz-fast}
  shift
fi
work=${VARNOK_FUZZ_WORK:-${TMPDIR:-/tmp}/varnok-fuzz}
limit=${1:-10000000}

case $limit in
  brief) limit_flag= ;;
  *s) limit_flag=-max_total_time=${limit%s} ;;
  *) limit_flag=-runs=$limit ;;
esac
if [ "$limit" != brief ] && ! [[ ${limit%s} =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [--fast] [EXECUTIONS | SECONDSs | brief]" >&2
  exit 2
fi

# The whole build is instrumented from the configure line: the core gets
# coverage and sanitizers, and each target adds the libFuzzer main. clang is
# the release's default version (14 on Debian 12, 19 on 13), whose libFuzzer
# deps.sh installs.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOK_FUZZ=ON -DVARNOK_CORE_ONLY=ON -DVARNOK_BENCH=OFF \
  "-DVARNOK_FUZZ_SANITIZE=$sanitize" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,$sanitize -fno-sanitize-recover=all"
cmake --build "$build" -j2 --target text_fuzz calculate_fuzz
if [ "$limit" = brief ]; then
  exec ctest --test-dir "$build" --output-on-failure -L fuzz
fi

mkdir -p "$work/artifacts"
work=$(cd "$work" && pwd)
# Each target in turn gets every core: as many libFuzzer jobs as cores, all
# growing one corpus, with the executions shared out among them.
jobs=$(nproc)
case $limit_flag in
  -runs=*) limit_flag=-runs=$(( (limit + jobs - 1) / jobs )) ;;
esac
failed=()
for target in text_fuzz calculate_fuzz; do
  logs=$work/$target.logs
  rm -rf "$logs"
  mkdir -p "$work/$target" "$logs"
  echo "== $target: $jobs jobs of $limit_flag, -fsanitize=$sanitize, logs in $logs"
  # One target's crash must not keep the other from running.
  (cd "$logs" && "$build/tests/fuzz/$target" -jobs="$jobs" -workers="$jobs" \
    "$limit_flag" -print_final_stats=1 \
    -dict="$root/tests/fuzz/varnok.dict" \
    -artifact_prefix="$work/artifacts/$target-" \
    "$work/$target" "$root/tests/fuzz/corpus/$target" >control.log 2>&1) ||
    { failed+=("$target"); tail -n 40 "$logs"/fuzz-*.log; }
  cat "$logs"/fuzz-*.log | awk -v target="$target" '
    /^Done [0-9]+ runs/ { runs += $2; if ($5 > seconds) seconds = $5 }
    /^stat::new_units_added:/ { added += $2 }
    END { printf "%s: %d executions in %d s, %d new inputs\n", target, runs, seconds, added }'
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]} (logs and inputs in $work)" >&2
  exit 1
fi
