#!/bin/sh
# Matches against Glaurung (Debian's glaurung, one thread) through fastchess, built outside the
# tree: time losses, the lowest clock left and the largest share of the clock spent on one move,
# for each engine, at 10 s sudden death, 1 s + 10 ms and 10 s + 100 ms, and at 10 s + 100 ms
# again with twice as many games at once as the machine has cores.
#   bench/match.sh FASTCHESS [ENGINE] [GAMES]     ENGINE: build/kestrin, GAMES: 40 a control
# A benchmark, not a test: the figures depend on the machine and its load.
set -eu
fastchess=$1
engine=${2:-build/kestrin}
games=${3:-40}
opponent=$(command -v glaurung || echo /usr/games/glaurung)
here=$(cd "$(dirname "$0")" && pwd)
cores=$(nproc)
calm=$((cores / 2 > 0 ? cores / 2 : 1))  # a core for each engine of each game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # name tc concurrency
    "$fastchess" -engine cmd="$engine" name=Kestrin -engine cmd="$opponent" name=Glaurung option.Threads=1 \
        -each tc="$2" proto=uci -rounds $((games / 2)) -games 2 -repeat -concurrency "$3" \
        -openings file="$here/openings.epd" format=epd order=random \
        -pgnout file="$work/$1.pgn" > "$work/$1.log" 2>&1 || true
    python3 - "$work/$1.pgn" "$2" "$1" <<'PY'
import re, sys
path, tc, name = sys.argv[1:4]
base, _, inc = tc.partition("+")
base_ms, inc_ms = float(base) * 1000, float(inc or 0) * 1000
stats = {}
text = open(path).read()
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
    if "White" not in tags:
        continue
    moves = game[game.rfind("]") + 1:]
    # fastchess's comment after each move: {score/depth time} with the time in seconds
    times = [float(t) for t in re.findall(r"\{[^}]*?(\d+\.\d+)s[^}]*\}", moves)]
    for side, player in ((0, tags["White"]), (1, tags["Black"])):
        s = stats.setdefault(player, {"games": 0, "losses": 0, "lowest": float("inf"), "share": 0.0})
        s["games"] += 1
        clock = base_ms
        for spent in times[side::2]:
            spent_ms = spent * 1000
            s["share"] = max(s["share"], spent_ms / clock if clock > 0 else 1.0)
            clock += inc_ms - spent_ms
            s["lowest"] = min(s["lowest"], clock)
    term = tags.get("Termination", "")
    if "time" in term:
        loser = tags["White"] if tags.get("Result") == "0-1" else tags["Black"]
        stats[loser]["losses"] += 1
for player, s in sorted(stats.items()):
    print("%-6s tc=%-7s %-9s %3d games, %d lost on time, lowest clock %6.0f ms, largest share of the clock on one move %4.1f%%"
          % (name, tc, player, s["games"], s["losses"], s["lowest"], 100 * s["share"]))
PY
    grep -E "^Score of|Elo:|Games:" "$work/$1.log" | tail -3 || true
}

run suddendeath 10 "$calm"
run tiny 1+0.01 "$calm"
run increment 10+0.1 "$calm"
run overloaded 10+0.1 $((2 * cores))
