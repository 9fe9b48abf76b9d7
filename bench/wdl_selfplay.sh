#!/bin/sh
# The self-play games the WDL model is fitted on, then the fit: random openings of eight plies
# (bench/wdl_openings.py), each played with both colours through fastchess (built outside the
# tree), at once in two runs: GAMES at NODES a move (fitted, a fifth held out) and CLOCK_GAMES
# at 10+0.1 (the draw share the fit is weighted to, and a second held-out set). Each run plays
# CONCURRENCY games at a time; the PGN stays in DIR, outside the tree.
#   bench/wdl_selfplay.sh FASTCHESS [ENGINE] [GAMES] [NODES] [CLOCK_GAMES] [CONCURRENCY] [DIR]
#   ENGINE: build/kestrin, GAMES: 2200, NODES: 120000, CLOCK_GAMES: 300, CONCURRENCY: 3,
#   DIR: /tmp/kestrin-wdl
set -eu
fastchess=$1
engine=$(realpath "${2:-build/kestrin}")
games=${3:-2200}
nodes=${4:-120000}
clock_games=${5:-300}
concurrency=${6:-3}
work=${7:-/tmp/kestrin-wdl}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
python3 "$here/wdl_openings.py" "$engine" $((games / 2)) "$work/openings_nodes.epd" 8 1
python3 "$here/wdl_openings.py" "$engine" $((clock_games / 2)) "$work/openings_clock.epd" 8 2
# The engine's defaults: the fit describes the engine as it plays.
play() {  # OPENINGS ROUNDS OUT LIMIT...
    openings=$1 rounds=$2 out=$3
    shift 3
    "$fastchess" -engine cmd="$engine" name=A -engine cmd="$engine" name=B \
        -each "$@" proto=uci option.Hash=16 -rounds "$rounds" -games 2 -repeat \
        -concurrency "$concurrency" -openings file="$openings" format=epd order=sequential \
        -pgnout file="$out" notation=uci > "$out.log" 2>&1
}
play "$work/openings_nodes.epd" $((games / 2)) "$work/nodes.pgn" nodes="$nodes" tc=1000+10 &
play "$work/openings_clock.epd" $((clock_games / 2)) "$work/clock.pgn" tc=10+0.1 &
wait
python3 "$here/wdl_fit.py" "$work/nodes.pgn" "$work/clock.pgn"
