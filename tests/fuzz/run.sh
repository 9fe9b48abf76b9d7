#!/usr/bin/env bash
# Builds the libFuzzer target (clang, AddressSanitizer + UBSan) in build-fuzz and fuzzes the
# engine's command input for a bounded time. Any crash, hang, leak or corrupt state fails it.
#
#   tests/fuzz/run.sh [seconds] [libFuzzer flags...]      default 60 s, e.g. run.sh 600 -jobs=3 -workers=3
#
# New inputs go to build-fuzz/fuzz-work/corpus (kept between runs); the seeds and every
# former finding in tests/fuzz/corpus are run first. Findings are written to
# build-fuzz/fuzz-work/findings; copy each into tests/fuzz/corpus once it is fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${KESTRIN_FUZZ_BUILD:-$root/build-fuzz}
work=$build/fuzz-work

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKESTRIN_FUZZ=ON -DKESTRIN_TESTS=OFF \
  -DKESTRIN_BENCH=OFF > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target kestrin_fuzz -j "$(nproc 2>/dev/null || echo 2)"

mkdir -p "$work/corpus" "$work/findings"
rm -f "$work/findings"/*
status=0
cd "$work"  # -jobs writes its fuzz-N.log files here
# Inputs up to 2 KB: some 100 command lines, enough for any sequence, and short enough that
# one run stays in milliseconds (a longer seed is cut there).
"$build/tests/fuzz/kestrin_fuzz" -max_total_time="$seconds" -max_len=2048 -timeout=20 -rss_limit_mb=2048 \
  -dict="$root/tests/fuzz/uci.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 \
  "$@" "$work/corpus" "$root/tests/fuzz/corpus" 2> "$work/fuzz.log" || status=$?
grep -E "DONE|^stat::|^Done" "$work/fuzz.log" || true
findings=$(find "$work/findings" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 60 "$work/fuzz.log"
  echo "fuzz: FAILED (exit $status, $findings finding(s) in $work/findings)"
  exit 1
fi
echo "fuzz: no finding in ${seconds} s; corpus $(ls "$work/corpus" | wc -l) new + $(ls "$root/tests/fuzz/corpus" | wc -l) seeds"
