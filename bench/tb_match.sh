#!/bin/sh
# A short match against Glaurung (Debian's glaurung, one thread) through fastchess, from random
# endings of five and six men, with the engine given Syzygy tables and fastchess adjudicating by the
# same tables: for every game the tables ended, does the engine's last score (fastchess's PGN
# comment) tell the result the tables gave? A win should show the tablebase band (at least
# +373.67, that is TbBound 28744 x 1.3 / 100) or a mate, a draw 0.00, a loss the same negated.
#   bench/tb_match.sh FASTCHESS [ENGINE] [TABLES] [GAMES] [DIR]   ENGINE: build/kestrin,
#   TABLES: the repository's tests/data/syzygy, GAMES: 20, DIR: where the EPD, PGN and log stay (a temporary
#   folder, removed, when not given); TC=10+0.1 and SEED=7 in the environment change those.
# A benchmark, not a test: the games and the figures change from run to run.
set -eu
export PYTHONDONTWRITEBYTECODE=1  # it imports bench/tablebase_play.py; leave no cache in the tree
fastchess=$1
engine=${2:-build/kestrin}
games=${4:-20}
tc=${TC:-10+0.1}
seed=${SEED:-7}
keep=${5:-}
. "$(dirname "$0")/match_preamble.sh"
tables=${3:-$here/../tests/data/syzygy}

# Each opening is played with both colours, so half as many openings as games.
python3 - "$here" "$engine" "$((games / 2 > 0 ? games / 2 : 1))" "$seed" > "$work/endings.epd" <<'PY'
import random, sys
sys.path.insert(0, sys.argv[1])
from tablebase_play import Referee, in_check, make_fen
engine, count, seed = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
# The stronger side first; lower case marks the other side's men.
MATERIAL = ["KRPkr", "KQkrp", "KBPkn", "KRkbp", "KQPkq", "KNPkb", "KRPkb", "KBPkb",
            "KRPPkr", "KRPkrp", "KBPPkb", "KQPkrp"]
rng = random.Random(seed)
referee = Referee(engine)
found = []
while len(found) < count:
    men = rng.choice(MATERIAL)
    if rng.random() < 0.5:
        men = men.swapcase()
    squares = rng.sample(range(64), len(men))
    board = dict(zip(squares, men))
    if any(p in "Pp" and s // 8 in (0, 7) for s, p in board.items()):
        continue
    kings = [s for s, p in board.items() if p in "Kk"]
    if abs(kings[0] % 8 - kings[1] % 8) <= 1 and abs(kings[0] // 8 - kings[1] // 8) <= 1:
        continue
    white = rng.random() < 0.5
    if in_check(board, not white):
        continue
    fen = make_fen(board, white)
    moves = referee.moves(fen)
    # No capture at once: fewer games that fall into the tables before they are played, and none
    # that are over before the first move.
    if not moves or any((ord(m[2]) - 97) + 8 * (int(m[3]) - 1) in board for m in moves):
        continue
    if fen not in found:
        found.append(fen)
referee.close()
print("\n".join(found))
PY

"$fastchess" -engine cmd="$engine" name=Kestrin option.SyzygyPath="$tables" \
    -engine cmd="$opponent" name=Glaurung option.Threads=1 \
    -each tc="$tc" proto=uci -rounds "$(wc -l < "$work/endings.epd")" -games 2 -repeat \
    -concurrency "$calm" -openings file="$work/endings.epd" format=epd order=sequential \
    -tb "$tables" -pgnout file="$work/match.pgn" notation=uci append=false \
    -log file="$work/fastchess.log" level=warn append=false engine=false > "$work/match.out" 2>&1 || true

python3 - "$here" "$engine" "$tables" "$work" <<'PY'
import os, re, subprocess, sys
sys.path.insert(0, sys.argv[1])
from tablebase_play import Referee
engine, tables, work = sys.argv[2:5]
FATHOM = "/usr/games/fathom"
BAND = 373.67  # TbBound in pawns as the engine shows it
referee = Referee(engine)


def score_of(comment):
    m = re.match(r"\s*([+-]?)(M?)(\d+(?:\.\d+)?)/\d+", comment)
    if not m:
        return None, None
    value = float(m.group(3)) * (-1 if m.group(1) == "-" else 1)
    return value, bool(m.group(2))


def men(fen):
    return sum(c.isalpha() for c in fen.split()[0])


text = open(os.path.join(work, "match.pgn")).read()
rows, played, terms = [], 0, {}
for game in re.split(r"\n(?=\[Event )", text):
    tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
    if "White" not in tags:
        continue
    played += 1
    body = game[game.rfind("]") + 1:]
    pairs = re.findall(r"([a-h][1-8][a-h][1-8][qrbn]?)\s*\{([^}]*)\}", body)
    # fastchess closes the last comment with how the game ended ("Draw by fifty moves rule" ...).
    comments = re.findall(r"\{([^}]*)\}", body)
    end = comments[-1].split(", ")[-1] if comments and ", " in comments[-1] else tags.get("Termination", "?")
    terms[end] = terms.get(end, 0) + 1
    if "SyzygyTB" not in body:
        continue
    start = tags["FEN"]
    white_first = start.split()[1] == "w"
    kestrin_white = tags["White"] == "Kestrin"
    # The side of the ply i: White when i is even and White began.
    mine = [i for i in range(len(pairs)) if ((i % 2 == 0) == white_first) == kestrin_white]
    moves = [m for m, _ in pairs]
    last = mine[-1] if mine else None
    value, mate = score_of(pairs[last][1]) if last is not None else (None, None)
    before = referee.query(start, moves[:last])[0] if last is not None else start
    final = referee.query(start, moves)[0]
    probe = subprocess.run([FATHOM, "--path=" + tables, "--test", final], capture_output=True, text=True).stdout.strip()
    points = {"1-0": 1, "0-1": -1, "1/2-1/2": 0}
    result = points.get(tags["Result"], None)
    table = points.get(probe, None)
    if not kestrin_white:
        result = -result if result is not None else None
        table = -table if table is not None else None
    if value is None:
        strict = loose = False
    elif result == 1:
        strict, loose = (mate and value > 0) or value >= BAND, (mate and value > 0) or value >= 2
    elif result == -1:
        strict, loose = (mate and value < 0) or value <= -BAND, (mate and value < 0) or value <= -2
    else:
        strict, loose = not mate and value == 0, not mate and abs(value) < 2
    rows.append({"round": tags.get("Round"), "start": start, "result": result, "table": table,
                 "score": pairs[last][1].split()[0] if last is not None else "-", "strict": strict,
                 "loose": loose, "moved_last": "Kestrin" if last == len(pairs) - 1 else "Glaurung",
                 "men": men(before), "plies": len(pairs), "final": final})
referee.close()

word = {1: "win", 0: "draw", -1: "loss", None: "?"}
print("games %d; endings: %s" % (played, "; ".join("%s %d" % kv for kv in sorted(terms.items()))))
print("adjudicated by the tables %d" % len(rows))
print("the final position probed again with fathom agrees with the PGN result: %d of %d"
      % (sum(r["result"] == r["table"] for r in rows), len(rows)))
for kind in ("strict", "loose"):
    agree = sum(r[kind] for r in rows)
    print("Kestrin's last score agrees (%s): %d, disagrees: %d" % (kind, agree, len(rows) - agree))
print("  strict: a win at least +%.2f or a mate, a draw exactly 0.00; loose: beyond +-2.00 for a decisive result, inside for a draw" % BAND)
for who in ("Kestrin", "Glaurung"):
    part = [r for r in rows if r["moved_last"] == who]
    print("  the last move was %s's in %d: strict agreement %d, loose %d"
          % (who, len(part), sum(r["strict"] for r in part), sum(r["loose"] for r in part)))
print()
print("result: the PGN's for Kestrin; tables: fathom's on the final position; men: at Kestrin's last move")
print("%-5s %-6s %-6s %-14s %-4s %-9s %5s  %-8s %s" % ("round", "result", "tables", "Kestrin score", "men", "last move", "plies", "agrees", "start -> final"))
for r in sorted(rows, key=lambda r: (r["strict"], r["loose"])):
    print("%-5s %-6s %-6s %-14s %-4d %-9s %5d  %-8s %s -> %s" % (
        r["round"], word[r["result"]], word[r["table"]], r["score"], r["men"], r["moved_last"], r["plies"],
        "yes" if r["strict"] else ("loosely" if r["loose"] else "NO"), r["start"], r["final"]))
PY

echo
grep -E "Elo:|Games:" "$work/match.out" | tail -2 || true
# fastchess's complaints about either engine (info lines, PVs, clock, illegal moves), counted
warnings=$(grep -hE "Warning|illegal|disconnect|crash|timeout" "$work/match.out" || true)
if [ -n "$warnings" ]; then
    echo "fastchess's warnings:"
    echo "$warnings" | sort | uniq -c | sort -rn | head -20
else
    echo "fastchess's warnings: none"
fi
