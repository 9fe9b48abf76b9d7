#!/bin/sh
# Matches against Glaurung (Debian's glaurung, one thread) through fastchess, built outside the
# tree: time losses, the lowest clock left and the largest share of the clock spent on one move,
# for each engine, at 10 s sudden death, 1 s + 10 ms and 10 s + 100 ms, and at 10 s + 100 ms
# again with twice as many games at once as the machine has cores.
#   bench/match.sh FASTCHESS [ENGINE] [GAMES] [DIR]   ENGINE: build/kestrin, GAMES: 40 a control,
#   DIR: where the PGN and logs stay (a temporary folder, removed, when not given)
# A benchmark, not a test: the figures depend on the machine and its load.
set -eu
fastchess=$1
engine=${2:-build/kestrin}
games=${3:-40}
keep=${4:-}
. "$(dirname "$0")/match_preamble.sh"

run() {  # name tc concurrency [fastchess flags]
    name=$1 tc=$2 concurrency=$3
    shift 3
    "$fastchess" "$@" -engine cmd="$engine" name=Kestrin -engine cmd="$opponent" name=Glaurung option.Threads=1 \
        -each tc="$tc" proto=uci -rounds $((games / 2)) -games 2 -repeat -concurrency "$concurrency" \
        -openings file="$here/openings.epd" format=epd order=random \
        -pgnout file="$work/$name.pgn" timeleft=true > "$work/$name.log" 2>&1 || true
    python3 - "$work/$name.pgn" "$tc" "$name" <<'PY'
import re, sys
path, tc, name = sys.argv[1:4]
base_ms = float(tc.partition("+")[0]) * 1000
stats = {}
text = open(path).read()
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
    if "White" not in tags:
        continue
    moves = game[game.rfind("]") + 1:]
    # fastchess's comment after each move: {score/depth spent, tl=left} in seconds, the clock
    # left as the runner keeps it
    marks = [(float(a), float(b)) for a, b in re.findall(r"\{[^}]*?(\d+\.\d+)s, tl=(-?\d+\.\d+)s[^}]*\}", moves)]
    # The first move is Black's when the opening has Black to move.
    first = 1 if " b " in tags.get("FEN", " w ") else 0
    for side, player in (((0 - first) % 2, tags["White"]), ((1 - first) % 2, tags["Black"])):
        s = stats.setdefault(player, {"games": 0, "losses": 0, "lowest": float("inf"), "share": 0.0})
        s["games"] += 1
        clock = base_ms
        for spent, left in marks[side::2]:
            s["share"] = max(s["share"], spent * 1000 / clock if clock > 0 else 1.0)
            clock = left * 1000
            s["lowest"] = min(s["lowest"], clock)
    term = tags.get("Termination", "")
    if "time" in term:
        loser = tags["White"] if tags.get("Result") == "0-1" else tags["Black"]
        stats[loser]["losses"] += 1
for player, s in sorted(stats.items()):
    print("%-6s tc=%-7s %-9s %3d games, %d lost on time, lowest clock %6.0f ms, largest share of the clock on one move %4.1f%%"
          % (name, tc, player, s["games"], s["losses"], s["lowest"], 100 * s["share"]))
PY
    grep -E "Elo:|Games:" "$work/$name.log" | tail -2 || true
}

run suddendeath 10 "$calm"
run tiny 1+0.01 "$calm"
run increment 10+0.1 "$calm"
# fastchess refuses more games at once than the machine has threads unless forced.
run overloaded 10+0.1 $((2 * cores)) -force-concurrency
