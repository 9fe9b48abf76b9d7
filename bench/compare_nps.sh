#!/bin/sh
# Median "kestrin bench" speed of several engine binaries, run in turn so that a change in
# the machine's load falls on all of them: bench/compare_nps.sh [-r RUNS] [-c CPU] ENGINE...
# Every run must count the recorded signature's nodes.
set -eu
runs=5
cpu=7
while getopts r:c: flag; do
    case $flag in
    r) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-r RUNS] [-c CPU] ENGINE..." >&2; exit 2; }
signature=$(cat "$(dirname "$0")/signature")
results=$(mktemp)
trap 'rm -f "$results"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
    for engine in "$@"; do
        line=$(taskset -c "$cpu" "$engine" bench | tail -n 1)
        nodes=${line%% *}
        [ "$nodes" = "$signature" ] || { echo "$engine: $nodes nodes, signature $signature" >&2; exit 1; }
        nps=$(echo "$line" | cut -d ' ' -f 3)
        echo "$engine $nps" >>"$results"
    done
    i=$((i + 1))
done
for engine in "$@"; do
    awk -v e="$engine" '$1 == e { print $2 }' "$results" | sort -n | tr '\n' ' ' |
        awk -v e="$engine" '{ printf "%-28s median %9d nps   runs %s\n", e, $(int((NF + 1) / 2)), $0 }'
done
