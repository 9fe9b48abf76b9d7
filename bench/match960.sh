#!/bin/sh
# Chess960 match against Glaurung (Debian's glaurung) through fastchess, built outside the tree,
# one thread each: Kestrin's score with its 95% interval, and the games each engine lost by an
# illegal move, a crash or stall, or on time. With STANDARD=1 as many games of standard chess follow
# at the same control, so that the two scores stand side by side.
#   bench/match960.sh FASTCHESS [ENGINE] [GAMES] [DIR]   ENGINE: build/kestrin, GAMES: 100 a variant,
#   DIR: where the PGN and logs stay (a temporary folder, removed, when not given)
#   TC: the time control, 10+0.1 when not set; STANDARD=1: the standard games as well;
#   SYMMETRIC=1: only the starts whose Black pieces mirror White's
# A benchmark, not a test: the figures depend on the machine and its load.
set -eu
fastchess=$1
engine=${2:-build/kestrin}
games=${3:-100}
tc=${TC:-10+0.1}
keep=${4:-}
. "$(dirname "$0")/match_preamble.sh"

show() {  # the command as it could be pasted back into a shell
    for word; do
        case $word in
            *[!A-Za-z0-9_./=+:,@%-]*) printf "'%s' " "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")" ;;
            *) printf '%s ' "$word" ;;
        esac
    done
    echo
}

run() {  # name variant openings
    name=$1 variant=$2 book=$3
    # fastchess appends to a PGN it finds, which would count an earlier run's games again.
    rm -f "$work/$name.pgn" "$work/$name.log" "$work/$name.warn" "$work/$name.score"
    # -recover: without it the first crash or stall ends the whole match, and counting crashes is
    # the point. -config outname: the runner's autosave would otherwise land in the current folder.
    # -log: disconnects, stalls and time losses are told there only, not on the console.
    set -- "$fastchess" -variant "$variant" \
        -engine cmd="$engine" name=Kestrin -engine cmd="$opponent" name=Glaurung \
        -each tc="$tc" proto=uci option.Threads=1 \
        -rounds $(((games + 1) / 2)) -games 2 -repeat -concurrency "$calm" -recover \
        -openings file="$book" format=epd order=random \
        -pgnout file="$work/$name.pgn" -config outname="$work/$name.json" \
        -log file="$work/$name.warn" level=warn
    printf '%s: ' "$name"
    show "$@"
    "$@" > "$work/$name.log" 2>&1 || true
    python3 - "$work/$name.pgn" "$work/$name.warn" "$work/$name.score" "$name" <<'PY'
import math, os, re, sys
pgn, warn, out, name = sys.argv[1:5]
me, them = "Kestrin", "Glaurung"
value = {"1-0": (1.0, 0.0), "0-1": (0.0, 1.0), "1/2-1/2": (0.5, 0.5)}
points, clean, unfinished, examples = [], [], 0, []
lost = {}  # engine -> PGN Termination -> games
text = open(pgn).read() if os.path.exists(pgn) else ""
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
    if "White" not in tags:
        continue
    result = tags.get("Result", "*")
    if result not in value:
        unfinished += 1
        continue
    white, black = value[result]
    mine = white if tags["White"] == me else black
    points.append(mine)
    term = tags.get("Termination", "normal")
    loser = tags["White"] if result == "0-1" else tags["Black"]
    if term in ("illegal move", "time forfeit", "abandoned"):
        lost.setdefault(loser, {}).setdefault(term, 0)
        lost[loser][term] += 1
    if term == "illegal move":
        # fastchess names the move, as the engine sent it, in the game's last comment.
        why = re.findall(r"makes an illegal move: ([^,}]*)", game)
        examples.append((loser, why[-1].strip() if why else "?", tags.get("FEN", "startpos")))
    if not (loser == them and term in ("illegal move", "abandoned")):
        clean.append(mine)
# The runner's own account: a line for each event.
events = {}
patterns = ((r"Illegal move (\S+) played by (\S+)", "illegal", 2),
            (r"Engine (\S+) disconnects", "disconnect", 1),
            (r"Engine (\S+) stalls", "stall", 1),
            (r"Engine (\S+) loses on time", "timeout", 1),
            (r"Illegal PV move - move \S+ from (\S+)", "illegal PV", 1),
            (r"(\S+) doesn't have option UCI_Chess960", "no UCI_Chess960", 1))
for line in open(warn, errors="replace") if os.path.exists(warn) else ():
    for pattern, kind, group in patterns:
        m = re.search(pattern, line)
        if m:
            events.setdefault(m.group(group), {}).setdefault(kind, 0)
            events[m.group(group)][kind] += 1

def interval(scores):  # mean and the half width of its 95% interval, normal approximation
    n = len(scores)
    if n == 0:
        return 0.0, 0.0
    mean = sum(scores) / n
    sd = math.sqrt(sum((p - mean) ** 2 for p in scores) / (n - 1)) if n > 1 else 0.0
    return mean, 1.96 * sd / math.sqrt(n)

n = len(points)
wins, draws = points.count(1.0), points.count(0.5)
mean, half = interval(points)
print("%s: %d games (%d unfinished), Kestrin +%d =%d -%d, %.1f%% +- %.1f%% (95%%: %.1f%% to %.1f%%)"
      % (name, n, unfinished, wins, draws, n - wins - draws, 100 * mean, 100 * half,
         100 * (mean - half), 100 * (mean + half)))
if len(clean) != n:
    # Glaurung's own crashes and illegal moves say nothing of Kestrin's play.
    m2, h2 = interval(clean)
    print("%s: without the games Glaurung forfeited by a crash or an illegal move (%d): %d games, %.1f%% +- %.1f%%"
          % (name, n - len(clean), len(clean), 100 * m2, 100 * h2))
for player in (me, them):
    g, e = lost.get(player, {}), events.get(player, {})
    print("%s: %-8s lost %d by an illegal move, %d by a crash or stall, %d on time"
          " (log: %d illegal, %d disconnects, %d stalls, %d time losses; %d illegal PV moves)%s"
          % (name, player, g.get("illegal move", 0), g.get("abandoned", 0), g.get("time forfeit", 0),
             e.get("illegal", 0), e.get("disconnect", 0), e.get("stall", 0), e.get("timeout", 0),
             e.get("illegal PV", 0), "; it has no UCI_Chess960 option" if e.get("no UCI_Chess960") else ""))
for loser, move, fen in examples[:5]:
    print("%s: illegal move %s by %s in the game from %s" % (name, move, loser, fen))
with open(out, "w") as f:
    f.write("%d %.1f %.1f\n" % (n, 100 * mean, 100 * half))
PY
    grep -E "Elo:" "$work/$name.log" | tail -1 | sed "s/^/$name: fastchess: /" || true
}

book960=$here/openings960.epd
if [ "${SYMMETRIC:-0}" = 1 ]; then
    # Glaurung 2.2 crashes or moves illegally in most starts whose two sides differ, which scores
    # for Kestrin games it did not play.
    awk '{ split($1, r, "/"); if (r[1] == tolower(r[8])) print }' "$book960" > "$work/symmetric960.epd"
    book960=$work/symmetric960.epd
fi
run chess960 fischerandom "$book960"
if [ "${STANDARD:-0}" = 1 ]; then
    run standard standard "$here/openings.epd"
    read -r n960 s960 h960 < "$work/chess960.score"
    read -r nstd sstd hstd < "$work/standard.score"
    echo "Kestrin at $tc: Chess960 $s960% +- $h960% ($n960 games), standard $sstd% +- $hstd% ($nstd games)"
fi
