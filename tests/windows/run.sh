#!/usr/bin/env bash
# Cross-builds the Windows engine and its driver (make windows) and runs the driver under
# wine: the pipe cases, then the console cases under a pseudo-terminal, where wine gives
# the driver a console that the engine inherits. Fails on a build warning or a failed case.
#   tests/windows/run.sh [LINUX_ENGINE]   the Linux build for the node count (default: make build)
set -euo pipefail
cd "$(dirname "$0")/../.."

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64)
command -v wine >/dev/null 2>&1 || need+=(wine)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v script >/dev/null 2>&1 || need+=(bsdutils)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

linux=${1:-}
if [ -z "$linux" ]; then
  make build > /dev/null
  linux=build/kestrin
fi

log=$(make windows 2>&1) || { echo "$log"; exit 1; }
if grep -qi warning <<< "$log"; then
  echo "$log"
  echo "windows build: warnings"
  exit 1
fi

# The node count of "go depth 10" from the start position on a fresh Linux engine, from the
# iteration's result line; input stays open until the bestmove, since end of input would end
# the search.
coproc engine { "$linux"; }
printf 'uci\nposition startpos\ngo depth 10\n' >&"${engine[1]}"
nodes=
while IFS= read -r -t 60 line <&"${engine[0]}"; do
  case $line in
    "info depth 10 score "*) nodes=${line#* nodes }; nodes=${nodes%% *} ;;
    bestmove*) break ;;
  esac
done
printf 'quit\n' >&"${engine[1]}"
wait "$engine_PID"
[ -n "$nodes" ] || { echo "no depth 10 line from $linux"; exit 1; }

WINEPREFIX=$(mktemp -d)
report=$(mktemp)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k > /dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "$report"' EXIT
wineboot -i > /dev/null 2>&1

failed=0
echo "== pipes (Linux node count $nodes)"
wine build-windows/kestrin_driver.exe build-windows/kestrin.exe "$nodes" < /dev/null || failed=1
echo "== console"
# The report goes to a file: the console's own output is full of terminal control codes.
script -qefc "wine build-windows/kestrin_driver.exe build-windows/kestrin.exe console > '$report'" \
  /dev/null < /dev/null > /dev/null || failed=1
cat "$report"
echo "== terminal"
# The engine's own output drawn by the console too, as a user at a console sees it.
python3 tests/windows/console_pty.py build-windows/kestrin.exe || failed=1
exit "$failed"
