#!/bin/sh
# The Elo scale's calibration against Debian's Stockfish 15.1 (its UCI_LimitStrength and
# UCI_Elo) through fastchess, built outside the tree: 10 s + 0.1 s, one thread and 16 MiB each,
# openings.epd in random order, each opening with both colours. Prints for each match the
# engine's wins, draws and losses and its score with a 95% interval.
#   bench/strength.sh FASTCHESS [ENGINE] [GAMES] [CONCURRENCY] [DIR] [MODE] [ELO...]
#   ENGINE: build/kestrin, GAMES: 100 a match, CONCURRENCY: 6, DIR: where the PGN stays (a
#   temporary folder, removed, when not given or "-")
#   MODE "limited" (the default): Kestrin at UCI_Elo X against Stockfish at UCI_Elo X, for each
#   X (1400 1800 and the top of Kestrin's range when none is given); MODE "top": full-strength
#   Kestrin against Stockfish at each X (2000 2100 2200 when none is given), to find the top.
# A benchmark, not a test: the figures depend on the machine and its load.
set -eu
fastchess=$1
engine=$(realpath "${2:-build/kestrin}")
games=${3:-100}
concurrency=${4:-6}
dir=${5:--}
mode=${6:-limited}
[ $# -ge 6 ] && shift 6 || shift $#
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
keep=$([ "$dir" = "-" ] || echo "$dir")
. "$(dirname "$0")/match_preamble.sh"
top=$(printf 'uci\nquit\n' | "$engine" | sed -n 's/^option name UCI_Elo type spin .* max \([0-9]*\)$/\1/p')
if [ $# -eq 0 ]; then
    if [ "$mode" = top ]; then set -- 2000 2100 2200; else set -- 1400 1800 "$top"; fi
fi
for x in "$@"; do
    if [ "$mode" = top ]; then own=""; else own="option.UCI_LimitStrength=true option.UCI_Elo=$x"; fi
    # shellcheck disable=SC2086
    "$fastchess" -engine cmd="$engine" name=Kestrin $own \
        -engine cmd="$stockfish" name=Stockfish option.UCI_LimitStrength=true option.UCI_Elo="$x" \
        -each tc=10+0.1 proto=uci option.Threads=1 option.Hash=16 -rounds $((games / 2)) -games 2 -repeat \
        -concurrency "$concurrency" -openings file="$here/openings.epd" format=epd order=random \
        -pgnout file="$work/$mode-$x.pgn" > "$work/$mode-$x.log" 2>&1 || true
    python3 - "$work/$mode-$x.pgn" "$mode" "$x" <<'PY'
import math, re, sys
path, mode, x = sys.argv[1:4]
w = d = l = 0
for game in re.split(r"\n(?=\[Event )", open(path).read()):
    tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
    r = tags.get("Result")
    if r == "1/2-1/2":
        d += 1
    elif r in ("1-0", "0-1"):
        if (r == "1-0") == (tags["White"] == "Kestrin"):
            w += 1
        else:
            l += 1
n = w + d + l
s = (w + d / 2) / n
# The normal approximation over the games' own spread of results.
half = 1.96 * math.sqrt((w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n / n)
who = "Kestrin full strength" if mode == "top" else f"Kestrin UCI_Elo {x}"
print(f"{who} vs Stockfish UCI_Elo {x}: +{w} ={d} -{l} of {n}, score {100 * s:.1f}% "
      f"(95%: {100 * (s - half):.1f}..{100 * (s + half):.1f})")
PY
done
# The top: the Stockfish UCI_Elo at which full strength would score half, the most likely
# point of the logistic Elo curve over every top match of DIR, with its 95% range (the
# likelihood within 1.92 of its best).
if [ "$mode" = top ]; then
    python3 - "$work"/top-*.pgn <<'PY'
import math, re, sys
points = []
for path in sys.argv[1:]:
    x = int(re.search(r"top-(\d+)\.pgn$", path).group(1))
    s = n = 0
    for game in re.split(r"\n(?=\[Event )", open(path).read()):
        tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
        r = tags.get("Result")
        if r in ("1-0", "0-1", "1/2-1/2"):
            n += 1
            s += 0.5 if r == "1/2-1/2" else float((r == "1-0") == (tags["White"] == "Kestrin"))
    points.append((x, s, n))
def likelihood(e):
    total = 0.0
    for x, s, n in points:
        p = 1 / (1 + 10 ** ((x - e) / 400))
        total += s * math.log(p) + (n - s) * math.log(1 - p)
    return total
grid = range(1000, 3200)
best = max(grid, key=likelihood)
inside = [e for e in grid if likelihood(e) > likelihood(best) - 1.92]
print(f"full strength scores half against Stockfish UCI_Elo {best} (95%: {inside[0]}..{inside[-1]})")
PY
fi
