#!/bin/sh
# The chain that extends the Elo scale below where Stockfish's UCI_Elo reaches: Kestrin at one
# UCI_Elo against Kestrin at another, through fastchess built outside the tree, 10 s + 0.1 s,
# one thread and 16 MiB each, openings.epd in random order, each opening with both colours, a
# new strength seed for each game. Prints for each match the upper level's wins, draws and
# losses, its Elo difference with a 95% interval, and the hung queens of each side per game
# (bench/hung_queens.py); then the chain's table over every match of DIR, and the fit.
#   bench/strength_chain.sh FASTCHESS [ENGINE] [GAMES] [CONCURRENCY] [DIR] [UPPER:LOWER...]
#   ENGINE: build/kestrin, GAMES: 200 a match, CONCURRENCY: 6, DIR: where the PGNs stay (a
#   temporary folder, removed, when not given or "-"), the pairs: 1400:1200 1200:1000 1000:910
#   910:740 740:600 (the chain's steps). The PGNs are in UCI notation, which the queen count reads.
# A benchmark, not a test: the figures depend on the machine and its load.
set -eu
fastchess=$1
engine=$(realpath "${2:-build/kestrin}")
games=${3:-200}
concurrency=${4:-6}
dir=${5:--}
[ $# -ge 5 ] && shift 5 || shift $#
keep=$([ "$dir" = "-" ] || echo "$dir")
. "$(dirname "$0")/match_preamble.sh"
[ $# -eq 0 ] && set -- 1400:1200 1200:1000 1000:910 910:740 740:600
for pair in "$@"; do
    hi=${pair%:*}
    lo=${pair#*:}
    "$fastchess" -engine cmd="$engine" name="Elo$hi" option.UCI_Elo="$hi" \
        -engine cmd="$engine" name="Elo$lo" option.UCI_Elo="$lo" \
        -each tc=10+0.1 proto=uci option.Threads=1 option.Hash=16 option.UCI_LimitStrength=true \
        -rounds $((games / 2)) -games 2 -repeat -concurrency "$concurrency" \
        -openings file="$here/openings.epd" format=epd order=random \
        -pgnout file="$work/chain-$hi-$lo.pgn" notation=uci > "$work/chain-$hi-$lo.log" 2>&1 || true
    python3 "$here/hung_queens.py" --match "$work/chain-$hi-$lo.pgn" "Elo$hi" "Elo$lo"
done
# The table and the fit over every step of DIR.
python3 "$here/hung_queens.py" --chain "$work"/chain-*.pgn
