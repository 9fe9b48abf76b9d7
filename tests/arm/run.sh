#!/usr/bin/env bash
# Cross-builds the static ARM engines (make arm64, make armv7) and runs them under Debian's
# qemu-user: the bench signature (the two benches at once, each on one core: they take most of
# the time), one UCI session against the native engine (protocol.py says what is compared),
# and on 32-bit ARM a table larger than its address space. Fails on a build warning, a
# dynamically linked binary or any difference.
#   tests/arm/run.sh [NATIVE_ENGINE]   the native build to compare with (default: make build)
set -euo pipefail
cd "$(dirname "$0")/../.."

need=()
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || need+=(g++-aarch64-linux-gnu)
command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 || need+=(g++-arm-linux-gnueabihf)
{ command -v qemu-aarch64 && command -v qemu-arm; } >/dev/null 2>&1 || need+=(qemu-user)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

native=${1:-}
if [ -z "$native" ]; then
  make build > /dev/null
  native=build/kestrin
fi
signature=$(cat bench/signature)
declare -A qemu=([arm64]=qemu-aarch64 [armv7]=qemu-arm)
declare -A readelf=([arm64]=aarch64-linux-gnu-readelf [armv7]=arm-linux-gnueabihf-readelf)
benches=$(mktemp -d)
trap 'rm -rf "$benches"' EXIT

for target in arm64 armv7; do
  log=$(make "$target" 2>&1) || { echo "$log"; exit 1; }
  if grep -qi warning <<< "$log"; then
    echo "$log"
    echo "$target build: warnings"
    exit 1
  fi
  # A program interpreter would be the dynamic loader, which an Android GUI's folder lacks.
  if "${readelf[$target]}" -l "build-$target/kestrin" | grep -q INTERP; then
    echo "build-$target/kestrin is dynamically linked"
    exit 1
  fi
done

start=$(date +%s)
for target in arm64 armv7; do
  "${qemu[$target]}" "build-$target/kestrin" bench < /dev/null > "$benches/$target" &
done
wait
echo "== bench under qemu-user, both at once: $(($(date +%s) - start)) s"
for target in arm64 armv7; do
  last=$(tail -n 1 "$benches/$target")
  echo "$target: $last"
  [ "${last%% *}" = "$signature" ] || { echo "$target: signature $signature expected"; exit 1; }
done

for target in arm64 armv7; do
  python3 tests/arm/protocol.py "$native" -- "${qemu[$target]}" "build-$target/kestrin"
done

# More than a 32-bit address space holds: the table is cut to what can be had, and the engine
# searches in it (the end of input stops the search).
out=$(printf 'setoption name Hash value 16384\nisready\nposition startpos\ngo depth 7\n' | qemu-arm build-armv7/kestrin) ||
  { echo "$out"; echo "armv7: the engine failed with Hash 16384"; exit 1; }
grep -q "^info string Hash 16384 cut to" <<< "$out" && grep -q "^bestmove" <<< "$out" ||
  { echo "$out"; echo "armv7: Hash 16384 not cut, or no bestmove"; exit 1; }
echo "armv7: $(grep '^info string Hash' <<< "$out")"
