#!/bin/sh
# Trains an instrumented engine on train.txt: pgo/train.sh ENGINE [PROFILE_DIR]
# The engine reads the file through its "pgo" command, which takes the file's path. Its input
# stays open and empty meanwhile: end of input would end each search like "quit", and a
# waiting line would be read by the search's poll. With a profile directory, clang's raw
# profiles there are merged into the default.profdata that -fprofile-use reads.
set -eu
engine=$(realpath "$1")  # a bare name is the file here, not a program on the PATH
profile=${2:-}
fifo=$(mktemp -u)
mkfifo "$fifo"
"$engine" <"$fifo" >/dev/null &
pid=$!
exec 3>"$fifo"
rm -f "$fifo"
echo "pgo $(dirname "$0")/train.txt" >&3
status=0
wait "$pid" || status=$?
exec 3>&-
[ "$status" -eq 0 ] || { echo "training run failed ($status)" >&2; exit "$status"; }
if [ -n "$profile" ] && ls "$profile"/*.profraw >/dev/null 2>&1; then
    "${LLVM_PROFDATA:-llvm-profdata}" merge -output="$profile/default.profdata" "$profile"/*.profraw
fi
