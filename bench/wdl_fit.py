#!/usr/bin/env python3
"""Fits the WDL model of src/search/wdl.cpp on the engine's own games and checks it on games
held out of the fit. Standard library only.
    bench/wdl_fit.py GAMES.pgn [GAMES.pgn ...]
The games: fastchess's PGN (its comments carry each move's score, {+0.35/12 0.001s}), self-play
from bench/wdl_openings.py's random openings at a node limit (bench/wdl_selfplay.sh). Every
move's printed score (cp, the mover's) is paired with the game's result for the mover and the
move number it was searched at. The model: win = s((cp - a) / b), loss = s((-cp - a) / b),
draw the rest, s the logistic function, a and b cubic in x = clamp(move, 8, 120) / 32. Every
fifth game is held out; the check prints, in ten bins of the score, the mean expected score
(win + draw / 2) the model predicts beside the one observed."""
import math
import re
import sys

MoveLow, MoveHigh, CpLimit = 8, 120, 2000
comment = re.compile(r"(\d+)\.\s*|([a-h][1-8][a-h][1-8][qrbn]?)\s*\{([^}]*)\}")


def samples(paths):
    """(game index, cp, move number, result for the mover: 1, 0.5 or 0) of every scored move."""
    index = 0
    for path in paths:
        for game in re.split(r"\n(?=\[Event )", open(path).read()):
            tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
            result = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(tags.get("Result"))
            if result is None:
                continue
            fen = tags.get("FEN", "w - - 0 1").split()
            white = fen[1] == "w"
            move = int(fen[5]) if len(fen) > 5 else 1
            body = game[game.rfind("]") + 1:]
            for m in re.finditer(r"([a-h][1-8][a-h][1-8][qrbn]?)\s*\{([+-]?)(M?)(\d+(?:\.\d+)?)/", body):
                sign, mate, value = m.group(2), m.group(3), m.group(4)
                if not mate:
                    cp = round(float(value) * 100) * (-1 if sign == "-" else 1)
                    if abs(cp) <= CpLimit:
                        yield index, cp, move, result if white else 1 - result
                if not white:
                    move += 1
                white = not white
            index += 1


def logistic(u):
    return 1 / (1 + math.exp(-u)) if u > -500 else 0.0


def cubic(c, x):
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]


def chances(params, cp, move):
    x = min(max(move, MoveLow), MoveHigh) / 32
    a, b = cubic(params[:4], x), max(1.0, cubic(params[4:], x))
    w, l = logistic((cp - a) / b), logistic((-cp - a) / b)
    return w, max(1e-9, 1 - w - l), l


def fit(bins, steps=1000):
    """Maximum likelihood over the bins {(cp, move): [losses, draws, wins]}, by Adam."""
    params = [150.0, 0.0, 0.0, 0.0, 80.0, 0.0, 0.0, 0.0]
    m = [0.0] * 8
    v = [0.0] * 8
    rate, total = 1.0, sum(sum(n) for n in bins.values())
    for step in range(1, steps + 1):
        grad = [0.0] * 8
        loss_sum = 0.0
        for (cp, move), (nl, nd, nw) in bins.items():
            x = min(max(move, MoveLow), MoveHigh) / 32
            a, b = cubic(params[:4], x), max(1.0, cubic(params[4:], x))
            u, t = (cp - a) / b, (-cp - a) / b
            pw, pl = logistic(u), logistic(t)
            pd = max(1e-9, 1 - pw - pl)
            loss_sum -= nw * math.log(max(pw, 1e-12)) + nd * math.log(pd) + nl * math.log(max(pl, 1e-12))
            # d log-likelihood / du and / dt
            gw, gl = pw * (1 - pw), pl * (1 - pl)
            du = nw * (1 - pw) - nd * gw / pd
            dt = nl * (1 - pl) - nd * gl / pd
            da = (du + dt) * (-1 / b)
            db = (du * -u + dt * -t) / b
            power = 1.0
            for k in range(4):
                grad[k] -= da * power
                grad[4 + k] -= db * power
                power *= x
        for k in range(8):
            g = grad[k] / total
            m[k] = 0.9 * m[k] + 0.1 * g
            v[k] = 0.999 * v[k] + 0.001 * g * g
            params[k] -= rate * (m[k] / (1 - 0.9 ** step)) / (math.sqrt(v[k] / (1 - 0.999 ** step)) + 1e-8)
        if step % 250 == 0:
            print(f"step {step}: log loss {loss_sum / total:.5f}", file=sys.stderr)
    return params, loss_sum / total


def main():
    data = list(samples(sys.argv[1:]))
    games = 1 + max(d[0] for d in data)
    train = [d for d in data if d[0] % 5 != 4]
    held = [d for d in data if d[0] % 5 == 4]
    bins = {}
    for _, cp, move, r in train:
        key = (10 * round(cp / 10), min(max(move, MoveLow), MoveHigh))
        bins.setdefault(key, [0, 0, 0])[int(2 * r)] += 1
    print(f"games {games}, scored moves {len(data)}: {len(train)} to fit (4 games in 5), {len(held)} held out")
    outcomes = [0, 0, 0]
    for d in data:
        outcomes[int(2 * d[3])] += 1
    print(f"moves by result for the mover: loss {outcomes[0]}, draw {outcomes[1]}, win {outcomes[2]}")
    params, _ = fit(bins)
    print("centre a:", ", ".join(f"{p:.4f}" for p in params[:4]))
    print("width b: ", ", ".join(f"{p:.4f}" for p in params[4:]))
    held.sort(key=lambda d: d[1])
    print("held-out check, ten bins of the score (cp): moves, mean predicted, mean observed")
    for i in range(10):
        part = held[len(held) * i // 10: len(held) * (i + 1) // 10]
        predicted = observed = 0.0
        for _, cp, move, r in part:
            w, d, l = chances(params, cp, move)
            predicted += w + d / 2
            observed += r
        print(f"  {part[0][1]:6d} .. {part[-1][1]:6d}  {len(part):7d}  {predicted / len(part):.3f}  {observed / len(part):.3f}")
    for name, part in (("fitted", train), ("held-out", held)):
        loss = 0.0
        for _, cp, move, r in part:
            w, d, l = chances(params, cp, move)
            loss -= math.log(max(1e-12, (l, d, w)[int(2 * r)]))
        print(f"{name} moves: log loss {loss / len(part):.4f}")


main()
