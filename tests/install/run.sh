#!/usr/bin/env bash
# The build conventions of the README, in a fresh clone of the commit (what a distributed
# tester builds): `make EXE=path` leaves the engine at path; `make install DESTDIR=d PREFIX=/usr`
# puts it and its README in place, and the installed engine's bench ends with the signature
# line; `make uninstall` then leaves d empty. Fails on a build warning or any difference.
#   tests/install/run.sh   (tests HEAD: uncommitted changes are not in the clone)
set -euo pipefail
cd "$(dirname "$0")/../.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git clone --quiet . "$tmp/clone"

log=$(make -C "$tmp/clone" EXE="$tmp/engine" 2>&1) || { echo "$log"; exit 1; }
if grep -qi warning <<< "$log"; then
  echo "$log"
  echo "make EXE: warnings"
  exit 1
fi
[ -x "$tmp/engine" ] || { echo "make EXE=$tmp/engine left no engine there"; exit 1; }

make -C "$tmp/clone" install DESTDIR="$tmp/root" PREFIX=/usr > /dev/null
installed=("$tmp/root/usr/bin/kestrin" "$tmp/root/usr/share/doc/kestrin/README.md")
for file in "${installed[@]}"; do
  [ -f "$file" ] || { echo "make install: no $file"; exit 1; }
done
cmp -s "$tmp/engine" "${installed[0]}" || { echo "the installed engine is not the one make EXE built"; exit 1; }
cmp -s README.md "${installed[1]}" || { echo "the installed README is not the README"; exit 1; }

last=$("${installed[0]}" bench < /dev/null | tail -n 1)
[[ "$last" =~ ^[0-9]+\ nodes\ [0-9]+\ nps$ ]] || { echo "bench: last line '$last' is not 'N nodes R nps'"; exit 1; }
[ "${last%% *}" = "$(cat bench/signature)" ] || { echo "bench: $last, signature $(cat bench/signature)"; exit 1; }
echo "install: ${installed[0]} bench: $last"

make -C "$tmp/clone" uninstall DESTDIR="$tmp/root" PREFIX=/usr > /dev/null
left=$(cd "$tmp/root" && find . -mindepth 1)
[ -z "$left" ] || { echo "make uninstall left:"; echo "$left"; exit 1; }
echo "uninstall: $tmp/root is empty again"
