#!/usr/bin/env python3
"""Random openings for the self-play games the WDL model is fitted on: PLIES random legal
moves from the start position, found with the engine's own "perft 1", written as EPD.
    bench/wdl_openings.py ENGINE COUNT OUT.epd [PLIES] [SEED]"""
import random
import subprocess
import sys

engine, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
plies = int(sys.argv[4]) if len(sys.argv) > 4 else 8
rng = random.Random(int(sys.argv[5]) if len(sys.argv) > 5 else 1)
p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)


def ask(command, last):
    p.stdin.write(command + "\nisready\n")
    lines = []
    while True:
        line = p.stdout.readline().strip()
        if line == "readyok":
            return lines
        if line.startswith(last):
            lines.append(line)


seen = set()
with open(out, "w") as f:
    while len(seen) < count:
        moves = []
        for _ in range(plies):
            legal = [l.split(":")[0] for l in ask("position startpos moves " + " ".join(moves) + "\nperft 1", "")
                     if ":" in l and not l.startswith("Nodes")]
            if not legal:
                break
            moves.append(rng.choice(legal))
        if len(moves) < plies:
            continue
        fen = ask("position startpos moves " + " ".join(moves) + "\nd", "Fen:")[0][5:]
        if fen not in seen:
            seen.add(fen)
            f.write(fen + "\n")
p.stdin.write("quit\n")
