#!/usr/bin/env python3
"""Does the engine convert won endings, with Syzygy tables and without?

Draws (fixed seed) won KBNvK and KQvKR positions, the winning side to move, half of each set with
Black to move, and plays each out against itself, one process per side, 100 ms a move on an
increment-only clock (wtime/btime 100, winc/binc 100 every move). A game ends at mate, stalemate,
insufficient material, the fifty-move rule (100 plies since the last capture), threefold repetition
or 300 plies. Prints each game and a table of both runs.

  bench/tablebase_play.py [--engine build/kestrin] [--tables DIR] [--fathom /usr/games/fathom]
                          [--seed N] [--count 20] [--jobs N] [--cap 300] [--ms 100] [--quiet]

A benchmark, not a test: the clock makes every run a little different.
"""
import argparse
import collections
import concurrent.futures
import os
import queue
import random
import subprocess
import sys
import time

FILES = "abcdefgh"
SETS = {"KBNvK": "BN", "KQvKR": "Q"}  # the strong side's men besides its king
WEAK = {"KBNvK": "", "KQvKR": "R"}


class Engine:
    def __init__(self, path, options):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.strings = set()
        self.send("uci")
        self.until("uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, start):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine closed its output")
            line = line.rstrip("\n")
            lines.append(line)
            # Anything said beyond the search's own counters is worth showing once.
            if line.startswith("info string") and not line.split()[2] in ("time", "nodes", "knps"):
                self.strings.add(line)
            if line.startswith(start):
                return lines

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


def squares_of(board, piece):
    return [s for s, p in board.items() if p == piece]


def attacked(board, sq, white):
    """Whether the side (white or not) attacks sq."""
    f, r = sq % 8, sq // 8
    case = str.upper if white else str.lower

    def at(df, dr):
        ff, rr = f + df, r + dr
        return board.get(rr * 8 + ff) if 0 <= ff < 8 and 0 <= rr < 8 else None

    for df, dr in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
        if at(df, dr) == case("n"):
            return True
    for df in (-1, 0, 1):
        for dr in (-1, 0, 1):
            if (df or dr) and at(df, dr) == case("k"):
                return True
    # A white pawn attacks upwards, so it stands one rank below the square.
    pr = -1 if white else 1
    if at(-1, pr) == case("p") or at(1, pr) == case("p"):
        return True
    for dirs, men in ((((1, 0), (-1, 0), (0, 1), (0, -1)), "rq"), (((1, 1), (1, -1), (-1, 1), (-1, -1)), "bq")):
        for df, dr in dirs:
            ff, rr = f + df, r + dr
            while 0 <= ff < 8 and 0 <= rr < 8:
                p = board.get(rr * 8 + ff)
                if p:
                    if p in (case(men[0]), case(men[1])):
                        return True
                    break
                ff, rr = ff + df, rr + dr
    return False


def parse_fen(fen):
    board = {}
    for i, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board[(7 - i) * 8 + f] = c
                f += 1
    return board, fen.split()[1] == "w"


def make_fen(board, white):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(r * 8 + f)
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white else " b") + " - - 0 1"


def in_check(board, white):
    return attacked(board, squares_of(board, "K" if white else "k")[0], not white)


def insufficient(board):
    men = sorted(p.lower() for p in board.values() if p.lower() != "k")
    return men in ([], ["b"], ["n"])


class Referee(Engine):
    """An engine without tables that only answers what the position is: its FEN and legal moves."""

    def __init__(self, path):
        super().__init__(path, [("Hash", 1)])

    def query(self, fen, moves):
        self.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))
        self.send("d")
        self.send("perft 1")
        lines = self.until("Nodes searched:")
        now = next(l[5:] for l in lines if l.startswith("Fen: "))
        return now, int(lines[-1].split()[-1])

    def moves(self, fen):
        self.send("position fen " + fen)
        self.send("perft 1")
        return [l.split(":")[0] for l in self.until("Nodes searched:") if len(l.split(":")[0]) in (4, 5)
                and l[:1] in FILES]


def fathom(path, tables, fen):
    out = subprocess.run([path, "--path=" + tables, "--test", fen], capture_output=True, text=True)
    return out.stdout.strip()


def dtz(path, tables, fen):
    out = subprocess.run([path, "--path=" + tables, fen], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("[DTZ "):
            return int(line.split('"')[1])
    return None


def draw_positions(name, count, rng, referee, args):
    """count won positions of the set, the first half White to move, the other Black."""
    found, seen = [], set()
    while len(found) < count:
        white = len(found) < count // 2
        men = "K" + SETS[name]
        weak = "K" + WEAK[name]
        if white:
            weak = weak.lower()
        else:
            men = men.lower()
        squares = rng.sample(range(64), len(men) + len(weak))
        board = dict(zip(squares, men + weak))
        kings = squares_of(board, "K") + squares_of(board, "k")
        if abs(kings[0] % 8 - kings[1] % 8) <= 1 and abs(kings[0] // 8 - kings[1] // 8) <= 1:
            continue
        # The side not to move must not be in check (legality); the side to move is kept out of
        # check and with a move because fathom misreads positions without one.
        if in_check(board, not white) or in_check(board, white):
            continue
        fen = make_fen(board, white)
        if fen in seen:
            continue
        seen.add(fen)
        if referee.query(fen, [])[1] == 0:
            continue
        if fathom(args.fathom, args.tables, fen) != ("1-0" if white else "0-1"):
            continue
        found.append(fen)
    return found


def play(fen, tables, args, referees):
    referee = referees.get()
    options = [("SyzygyPath", args.tables)] if tables else []
    engines = {True: Engine(args.engine, options), False: Engine(args.engine, options)}
    try:
        for e in engines.values():
            e.send("ucinewgame")
            e.send("isready")
            e.until("readyok")
        strong = parse_fen(fen)[1]
        turn = strong
        moves, seen = [], collections.Counter()
        slowest, late, peak = 0.0, 0, 0
        while True:
            now, legal = referee.query(fen, moves)
            board, white = parse_fen(now)
            if white != turn:
                result = "illegal"  # the referee refused the move, so the turn did not pass
                break
            seen[" ".join(now.split()[:2])] += 1
            peak = max(peak, int(now.split()[4]))
            if legal == 0:
                if not in_check(board, white):
                    result = "stalemate"
                elif white != strong:
                    result = "mate"
                else:
                    result = "mated"  # the defender won
                break
            if insufficient(board):
                result = "material"
                break
            if int(now.split()[4]) >= 100:
                result = "fifty"
                break
            if seen[" ".join(now.split()[:2])] >= 3:
                result = "repetition"
                break
            if len(moves) >= args.cap:
                result = "cap"
                break
            e = engines[white]
            e.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))
            start = time.monotonic()
            e.send("go wtime {0} btime {0} winc {0} binc {0}".format(args.ms))
            best = e.until("bestmove")[-1].split()[1]
            spent = time.monotonic() - start
            slowest = max(slowest, spent)
            late += spent * 1000 > args.ms  # past what the clock holds: a loss on time in a real game
            moves.append(best)
            turn = not white
        strings = engines[True].strings | engines[False].strings
        return {"result": result, "plies": len(moves), "slowest": slowest, "late": late, "peak": peak,
                "strings": strings, "moves": moves}
    finally:
        for e in engines.values():
            e.close()
        referees.put(referee)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", default=os.path.join(here, "..", "build", "kestrin"))
    ap.add_argument("--tables", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "syzygy"))
    ap.add_argument("--fathom", default="/usr/games/fathom")
    ap.add_argument("--seed", type=int, default=2024)
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--cap", type=int, default=300)
    ap.add_argument("--ms", type=int, default=100, help="the clock and the increment, ms")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--quiet", action="store_true", help="the table only")
    args = ap.parse_args()

    referees = queue.Queue()
    for _ in range(args.jobs):
        referees.put(Referee(args.engine))

    rng = random.Random(args.seed)
    referee = referees.get()
    positions = [(name, fen) for name in SETS for fen in draw_positions(name, args.count, rng, referee, args)]
    referees.put(referee)
    distance = {fen: dtz(args.fathom, args.tables, fen) for _, fen in positions}

    runs = {}
    for tables in (True, False):
        label = "with tables" if tables else "without"
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            jobs = [pool.submit(play, fen, tables, args, referees) for _, fen in positions]
            games = []
            for (name, fen), job in zip(positions, jobs):
                g = job.result()
                g.update(set=name, fen=fen)
                games.append(g)
                if not args.quiet:
                    print("%-11s %-5s %-40s dtz %3s  %-10s %3d plies  fifty count %3d  slowest %3.0f ms"
                          % (label, name, fen, distance[fen], g["result"], g["plies"], g["peak"],
                             1000 * g["slowest"]))
                    sys.stdout.flush()
        runs[label] = games

    while not referees.empty():
        referees.get().close()

    print()
    print("%d positions a set (seed %d), %d with White to move; %d ms + %d ms a move, cap %d plies"
          % (args.count, args.seed, args.count // 2, args.ms, args.ms, args.cap))
    header = "%-12s %-7s %5s %5s %5s %5s %5s %10s %8s %8s %5s %8s" % (
        "run", "set", "games", "mate", "fifty", "rep.", "other", "avg plies", "avg dtz", "near 50", "slow", "slowest")
    print(header)
    print("-" * len(header))
    for label, games in runs.items():
        for name in list(SETS) + ["all"]:
            part = [g for g in games if name in ("all", g["set"])]
            won = [g for g in part if g["result"] == "mate"]
            count = collections.Counter(g["result"] for g in part)
            other = len(part) - count["mate"] - count["fifty"] - count["repetition"]
            avg = "%.1f" % (sum(g["plies"] for g in won) / len(won)) if won else "-"
            ref = [distance[g["fen"]] for g in won if distance[g["fen"]] is not None]
            avgd = "%.1f" % (sum(ref) / len(ref)) if ref else "-"
            near = sum(g["peak"] >= 90 for g in won)
            print("%-12s %-7s %5d %5d %5d %5d %5d %10s %8s %8d %5d %5.0f ms" % (
                label, name, len(part), count["mate"], count["fifty"], count["repetition"], other,
                avg, avgd, near, sum(g["late"] for g in part), 1000 * max(g["slowest"] for g in part)))
    print()
    print("mate: the winning side mated (always before the fifty-move rule); avg plies: to that mate;")
    print("avg dtz: the tables' distance (plies to mate or to the rook's capture) of those positions;")
    print("near 50: mates after the count since the last capture had reached 90 plies;")
    print("slow: moves that took longer than the clock held (a loss on time in a real game)")
    for label, games in runs.items():
        others = collections.Counter(g["result"] for g in games if g["result"] not in ("mate", "fifty", "repetition"))
        if others:
            print("%s, other: %s" % (label, ", ".join("%s %d" % kv for kv in sorted(others.items()))))
        strings = set().union(*(g["strings"] for g in games))
        for s in sorted(strings):
            print("%s, engine said: %s" % (label, s))


if __name__ == "__main__":
    main()
