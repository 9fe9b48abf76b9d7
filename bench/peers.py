#!/usr/bin/env python3
"""Kestrin's speed beside Debian's engines, each run in turn on one core so that a change in
the machine's load falls on all of them.

    bench/peers.py search [-r ROUNDS] [-t MS] [-c CPU] [KESTRIN...]
        Search rate: every engine searches each of six positions for MS milliseconds (2000)
        on one thread with a 16 MiB table, from a fresh game. Prints each engine's median
        nodes a second over the positions and the rounds, and Kestrin's ratio to the fastest.
    bench/peers.py perft [-r ROUNDS] [-c CPU] [KESTRIN...]
        Leaf count: wall time of Kestrin's "simple 6" against Stockfish's "go perft 6" from the
        start position (119060324 leaves), start-up included, the two run alternately.

KESTRIN defaults to build/kestrin; several builds (the plain and the profile-guided one, an old
and a new one) are run in the same turns. Engines that are not installed are left out."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

# Opening, two middlegames rich in tactics, a quiet middlegame, a rook ending and a pawn ending:
# each engine meets the same kinds of node.
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - - 0 1",
    "8/8/p1k5/1p6/1P1K4/P7/8/8 w - - 0 1",
]
PEERS = ["glaurung", "toga2", "ethereal-chess", "stockfish"]
HERE = os.path.dirname(os.path.abspath(__file__))


def find(name):
    return shutil.which(name) or shutil.which(name, path="/usr/games")


class Engine:
    def __init__(self, path, cpu):
        self.p = subprocess.Popen(["taskset", "-c", str(cpu), path], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        self.options = set()
        self.send("uci")
        for line in self.until("uciok"):
            if line.startswith("option name "):
                self.options.add(line[12:].split(" type ")[0])

    def send(self, text):
        self.p.stdin.write(text + "\n")

    def until(self, start):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                sys.exit("an engine ended early")
            line = line.strip()
            lines.append(line)
            if line.startswith(start):
                return lines

    def set(self, name, value):
        if name in self.options:
            self.send(f"setoption name {name} value {value}")

    def ready(self):
        self.send("isready")
        self.until("readyok")

    def close(self):
        self.send("quit")
        self.p.stdin.close()
        self.p.wait()


def field(words, name):
    return int(words[words.index(name) + 1]) if name in words else None


def search_rate(path, cpu, ms):
    """Nodes a second for each position: the last report's nodes over its time."""
    e = Engine(path, cpu)
    e.set("Threads", 1)
    e.set("Hash", 16)
    rates = []
    for fen in POSITIONS:
        e.send("ucinewgame")
        e.ready()
        e.send(f"position fen {fen}")
        e.send(f"go movetime {ms}")
        nodes = elapsed = None
        for line in e.until("bestmove"):
            words = line.split()
            n, t = field(words, "nodes"), field(words, "time")
            if words[:1] == ["info"] and n is not None and t:
                nodes, elapsed = n, t
        rates.append(nodes * 1000 / elapsed)
    e.close()
    return rates


def perft_time(path, cpu, command, last):
    start = time.monotonic()
    e = Engine(path, cpu)
    e.send("position startpos")
    e.send(command)
    e.until(last)
    e.close()
    return time.monotonic() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["search", "perft"])
    ap.add_argument("kestrin", nargs="*")
    ap.add_argument("-r", "--rounds", type=int, default=3)
    ap.add_argument("-t", "--movetime", type=int, default=2000)
    ap.add_argument("-c", "--cpu", type=int, default=7)
    a = ap.parse_intermixed_args()
    builds = a.kestrin or [os.path.join(HERE, "..", "build", "kestrin")]
    names = ["kestrin"] if len(builds) == 1 else [f"kestrin {os.path.relpath(b)}" for b in builds]
    if a.mode == "perft":
        stockfish = find("stockfish")
        if not stockfish:
            sys.exit("stockfish is not installed")
        times = {f"{n} simple 6": [] for n in names}
        times["stockfish go perft 6"] = []
        for _ in range(a.rounds):
            for name, path in zip(names, builds):
                times[f"{name} simple 6"].append(perft_time(path, a.cpu, "simple 6", "knps"))
            times["stockfish go perft 6"].append(perft_time(stockfish, a.cpu, "go perft 6", "Nodes searched"))
        width = max(len(n) for n in times)
        for name, ts in times.items():
            print(f"{name:{width}} median {statistics.median(ts):6.3f} s   runs " + " ".join(f"{t:.3f}" for t in ts))
        s = statistics.median(times["stockfish go perft 6"])
        for name in names:
            print(f"{name} time / stockfish's: {statistics.median(times[name + ' simple 6']) / s:.3f}")
        return
    engines = list(zip(names, builds)) + [(n, find(n)) for n in PEERS if find(n)]
    rates = {name: [] for name, _ in engines}
    for r in range(a.rounds):
        for name, path in engines:
            got = search_rate(path, a.cpu, a.movetime)
            rates[name] += got
            print(f"round {r + 1} {name:15} " + " ".join(f"{x / 1e6:5.2f}" for x in got), file=sys.stderr)
    medians = {name: statistics.median(x) for name, x in rates.items()}
    width = max(15, max(len(n) for n in medians))
    print(f"{'engine':{width}} {'median Mnps':>11}   per position (median over rounds)")
    for name, _ in engines:
        per = [statistics.median(rates[name][i::len(POSITIONS)]) for i in range(len(POSITIONS))]
        print(f"{name:{width}} {medians[name] / 1e6:11.2f}   " + " ".join(f"{x / 1e6:5.2f}" for x in per))
    peers = {n: m for n, m in medians.items() if n not in names}
    if peers:
        best = max(peers, key=peers.get)
        for name in names:
            print(f"{name} / {best} (the fastest peer): {medians[name] / peers[best]:.2f}")

if __name__ == "__main__":
    main()
