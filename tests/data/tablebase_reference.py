#!/usr/bin/env python3
"""Writes tablebase_reference.txt: random legal positions of every material set of a Syzygy
folder, each with what Debian's fathom command says of it.

    tests/data/tablebase_reference.py [TABLE_DIR] [PER_SET] > tests/data/tablebase_reference.txt

One line per position: FEN|result|wdl|moves, where result is fathom --test's answer (White's
view), wdl the WDL class of its PGN output (the side to move's view) and moves the SAN moves its
DTZ ranking ranks best, sorted. A position without a legal move is written with result and wdl
"none": fathom misreads mates and stalemates, so the test takes them from the engine.
The placements come from a fixed seed: the same folder gives the same file.
"""
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

FATHOM = "/usr/games/fathom"
FILES = "abcdefgh"
KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacked(board, square, by_white):
    """Whether the man on (file, rank) square is attacked by the colour by_white."""
    f, r = square

    def man(ff, rr):
        return board.get((ff, rr))

    def theirs(p, kinds):
        return p is not None and p.isupper() == by_white and p.upper() in kinds

    for df, dr in KNIGHT:
        if theirs(man(f + df, r + dr), "N"):
            return True
    for df, dr in KING:
        if theirs(man(f + df, r + dr), "K"):
            return True
    pawn_rank = r - 1 if by_white else r + 1
    for df in (-1, 1):
        if theirs(man(f + df, pawn_rank), "P"):
            return True
    for dirs, kinds in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
        for df, dr in dirs:
            ff, rr = f + df, r + dr
            while 0 <= ff < 8 and 0 <= rr < 8:
                p = man(ff, rr)
                if p is not None:
                    if theirs(p, kinds):
                        return True
                    break
                ff, rr = ff + df, rr + dr
    return False


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get((f, r))
            if p is None:
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += p
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_position(rng, white_men, black_men):
    while True:
        board = {}
        for p in [m for m in white_men] + [m.lower() for m in black_men]:
            ranks = range(1, 7) if p in "Pp" else range(8)
            free = [(f, r) for f in range(8) for r in ranks if (f, r) not in board]
            board[rng.choice(free)] = p
        white_to_move = rng.random() < 0.5
        kings = {p: s for s, p in board.items() if p in "Kk"}
        # The side that has just moved must not be in check (this also keeps the kings apart).
        mover_king = kings["k"] if white_to_move else kings["K"]
        if not attacked(board, mover_king, white_to_move):
            return fen_of(board, white_to_move)


def fathom(path, fen):
    test = subprocess.run([FATHOM, "--path=" + path, "--test", fen], capture_output=True, text=True).stdout.strip()
    full = subprocess.run([FATHOM, "--path=" + path, fen], capture_output=True, text=True).stdout
    wdl, ranked, section = "", [], False
    for line in full.splitlines():
        if line.startswith('[WDL "'):
            wdl = line[6:-2]
        if line.endswith("moves returned from DTZ probe"):
            section = True
            continue
        if line.endswith("moves returned from WDL probe"):
            section = False
        if section and " rank = " in line:
            move, rest = line.split(" rank = ")
            ranked.append((int(rest.split()[0]), move))
    if not ranked:
        return f"{fen}|none|none|"
    best = max(r for r, _ in ranked)
    return f"{fen}|{test}|{wdl}|{' '.join(sorted(m for r, m in ranked if r == best))}"


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "syzygy")
    per_set = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    sets = sorted(f[:-5] for f in os.listdir(path) if f.endswith(".rtbw"))
    rng = random.Random(20261224)
    fens = []
    for name in sets:
        white, black = name.split("v")
        fens += [random_position(rng, white, black) for _ in range(per_set)]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for line in pool.map(lambda fen: fathom(path, fen), fens):
            print(line)


if __name__ == "__main__":
    main()
