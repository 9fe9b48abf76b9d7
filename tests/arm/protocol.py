#!/usr/bin/env python3
"""One UCI session through two engines, compared line by line where the lines are deterministic.

  tests/arm/protocol.py REFERENCE... -- ENGINE...
  e.g. tests/arm/protocol.py build/kestrin -- qemu-aarch64 build-arm64/kestrin

The session: uci, isready, a position with moves, go depth, go movetime, ucinewgame and a
go infinite ended by stop, quit. Compared, with every "time" and "nps" value masked:
- the banner, the uci reply and readyok exactly, but for the Syzygy options, which only a
  build with Fathom offers (the ARM builds have none);
- go depth: every line (nodes, scores, principal variations, the closing line, bestmove);
- go movetime and go infinite + stop, whose node counts depend on the machine's speed: the
  lines before the closing line of one engine are a prefix of the other's (the search is the
  same until the clock or "stop" ends it), and each ends with one closing line and bestmove.
"currmove" lines are left out everywhere: they are printed only after the first second.
Both engines must end with exit code 0 after quit. Exit code 1 on any difference.
"""
import queue
import re
import subprocess
import sys
import threading

TIMEOUT = 120  # seconds for any one answer, under emulation on a loaded machine


class Engine:
    def __init__(self, command):
        self.command = command
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, prefix):
        """Every line up to and including the first that starts with prefix."""
        got = []
        while True:
            line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                raise RuntimeError(f"{' '.join(self.command)}: output ended before {prefix!r}")
            got.append(line)
            if line.startswith(prefix):
                return got


def masked(line):
    return re.sub(r"\b(time|nps) \d+", r"\1 *", line)


def kept(lines):
    return [masked(l) for l in lines if " currmove " not in l and not l.startswith("option name Syzygy")]


def session(command):
    """The session's answers, one list per step."""
    e = Engine(command)
    steps = {}
    steps["banner"] = e.until("Kestrin") + e.until("")
    e.send("uci")
    steps["uci"] = e.until("uciok")
    e.send("isready")
    steps["isready"] = e.until("readyok")
    e.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
    e.send("go depth 9")
    steps["go depth"] = e.until("bestmove")
    e.send("go movetime 500")
    steps["go movetime"] = e.until("bestmove")
    # A new game, so that the last search's table, stopped at a time of the machine's, is gone.
    e.send("ucinewgame")
    e.send("position startpos moves d2d4")
    e.send("go infinite")
    started = e.until("info depth 8 ")
    e.send("stop")
    steps["go infinite, stop"] = started + e.until("bestmove")
    e.send("quit")
    try:
        code = e.process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        e.process.kill()
        code = "none (still running after quit)"
    rest = []
    while (line := e.lines.get(timeout=TIMEOUT)) is not None:
        rest.append(line)
    steps["after quit"] = rest
    return steps, code


def split_search(lines):
    """The lines before the closing line, and the closing and bestmove lines."""
    if len(lines) < 2 or " seldepth " not in lines[-2] or not lines[-1].startswith("bestmove"):
        return None, lines[-2:]
    return lines[:-2], lines[-2:]


def main():
    if "--" not in sys.argv[1:]:
        sys.exit(__doc__)
    cut = sys.argv.index("--")
    reference, engine = sys.argv[1:cut], sys.argv[cut + 1:]
    (a, code_a), (b, code_b) = session(reference), session(engine)
    failures, compared, timed = [], 0, 0
    for step in a:
        x, y = kept(a[step]), kept(b[step])
        if step in ("go movetime", "go infinite, stop"):
            (bx, ex), (by, ey) = split_search(x), split_search(y)
            if bx is None or by is None:
                failures.append(f"{step}: no closing line and bestmove at the end: {ex} / {ey}")
                continue
            common = min(len(bx), len(by))
            if bx[:common] != by[:common]:
                failures.append((step, bx[:common], by[:common]))
            compared += common
            timed += 1
        elif x != y:
            failures.append((step, x, y))
        else:
            compared += len(x)
    if code_a != 0 or code_b != 0:
        failures.append(f"exit codes after quit: {code_a} and {code_b}")
    for f in failures:
        if isinstance(f, str):
            print("protocol: " + f)
            continue
        step, x, y = f
        print(f"protocol: {step} differs")
        for i in range(max(len(x), len(y))):
            lx = x[i] if i < len(x) else "(none)"
            ly = y[i] if i < len(y) else "(none)"
            if lx != ly:
                print(f"  line {i + 1}:\n    {' '.join(reference)}: {lx}\n    {' '.join(engine)}: {ly}")
                break
    if failures:
        sys.exit(1)
    print(f"protocol: {' '.join(engine)} gives the lines of {' '.join(reference)} "
          f"({compared} lines compared, {timed} timed searches as prefixes)")


if __name__ == "__main__":
    main()
