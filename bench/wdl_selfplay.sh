#!/bin/sh
# The self-play games the WDL model is fitted on, then the fit: random openings of eight plies
# (bench/wdl_openings.py), each played with both colours at a node limit a move, through
# fastchess (built outside the tree); the PGN stays in DIR, outside the tree.
#   bench/wdl_selfplay.sh FASTCHESS [ENGINE] [GAMES] [NODES] [CONCURRENCY] [DIR]
#   ENGINE: build/kestrin, GAMES: 6400, NODES: 8000, CONCURRENCY: 3, DIR: /tmp/kestrin-wdl
set -eu
fastchess=$1
engine=$(realpath "${2:-build/kestrin}")
games=${3:-6400}
nodes=${4:-8000}
concurrency=${5:-3}
work=${6:-/tmp/kestrin-wdl}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
python3 "$here/wdl_openings.py" "$engine" $((games / 2)) "$work/openings.epd" 8 1
# The engine's defaults: the fit describes the engine as it plays.
"$fastchess" -engine cmd="$engine" name=A -engine cmd="$engine" name=B \
    -each nodes="$nodes" tc=1000+10 proto=uci option.Hash=16 -rounds $((games / 2)) -games 2 -repeat \
    -concurrency "$concurrency" -openings file="$work/openings.epd" format=epd order=sequential \
    -pgnout file="$work/selfplay.pgn" notation=uci > "$work/selfplay.log" 2>&1
python3 "$here/wdl_fit.py" "$work/selfplay.pgn"
