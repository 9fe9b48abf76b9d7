#!/usr/bin/env python3
"""Fits the WDL model of src/search/wdl.cpp on the engine's own games and checks it on games
held out of the fit, beside the model it replaces. Standard library only.
    bench/wdl_fit.py FIT.pgn[,FIT.pgn...] [CHECK.pgn[,CHECK.pgn...]]
FIT: fastchess's PGN (each move's comment carries the mover's score, {+0.35/12 0.411s}) of
self-play at a node limit from bench/wdl_openings.py's openings (bench/wdl_selfplay.sh); every
fifth game is held out. CHECK: games at a clock (10+0.1), none fitted: their share of draws is
what the fit is weighted to (a node-limited game is more decisive than one at a clock), and
they are a second held-out set. Every move's printed score (cp, the mover's, before the move)
is paired with the game's result for the mover and the material on the board before the move
(pawns 1, knights and bishops 3, rooks 5, queens 9, both sides). The model: win =
s((cp - a) / b), loss = s((-cp - a) / b), draw the rest, s the logistic function, a and b cubic
in x = clamp(material, 4, 78) / 58."""
import math
import re
import sys

MatLow, MatHigh, CpLimit = 4, 78, 2000
Worth = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}
# The model it replaces: a and b cubic in clamp(move number, 8, 120) / 32.
OldCentre = [65.0631, 11.2440, 24.5599, 4.2000]
OldWidth = [179.8439, -7.1874, -36.6394, 11.0142]


def board_of(fen):
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                board[(f, 7 - r)] = ch
                f += 1
    return board


def play(board, move):
    """Makes a UCI move on the square map: castling as king-takes-two, en passant, promotion."""
    fr = (ord(move[0]) - 97, int(move[1]) - 1)
    to = (ord(move[2]) - 97, int(move[3]) - 1)
    man = board.pop(fr)
    if man in "Kk" and abs(to[0] - fr[0]) == 2:
        rook_from, rook_to = ((7, fr[1]), (5, fr[1])) if to[0] > fr[0] else ((0, fr[1]), (3, fr[1]))
        board[rook_to] = board.pop(rook_from)
    if man in "Pp" and fr[0] != to[0] and to not in board:
        board.pop((to[0], fr[1]), None)
    if len(move) > 4:
        man = move[4].upper() if man.isupper() else move[4]
    board[to] = man


def material(board):
    return sum(Worth[m.lower()] for m in board.values())


def games(paths):
    """Per game: its result for White (1, 0.5, 0) and its scored moves (cp, material, move
    number, mover is White)."""
    for path in paths:
        for text in re.split(r"\n(?=\[Event )", open(path).read()):
            tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', text))
            result = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(tags.get("Result"))
            if result is None:
                continue
            fen = tags.get("FEN", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
            board = board_of(fen)
            white = fen.split()[1] == "w"
            number = int(fen.split()[5])
            body = text[text.rfind("]") + 1:]
            moves = []
            pending = None  # the last move made, its comment not yet read: (cp or None, material, ...)
            for m in re.finditer(r"\{([^}]*)\}|([a-h][1-8][a-h][1-8][qrbn]?)", body):
                if m.group(2):
                    pending = (material(board), number, white)
                    play(board, m.group(2))
                    if not white:
                        number += 1
                    white = not white
                    continue
                score = re.match(r"([+-]?)(M?)(\d+(?:\.\d+)?)/", m.group(1))
                if pending and score and not score.group(2):
                    cp = round(float(score.group(3)) * 100) * (-1 if score.group(1) == "-" else 1)
                    if abs(cp) <= CpLimit:
                        moves.append((cp,) + pending)
                pending = None
            yield result, moves


def samples(game_list, weight_of):
    """(cp, material, move number, outcome index for the mover: 0 loss, 1 draw, 2 win, weight)."""
    out = []
    for result, moves in game_list:
        w = weight_of(result)
        for cp, mat, number, white in moves:
            r = result if white else 1 - result
            out.append((cp, mat, number, int(2 * r), w))
    return out


def logistic(u):
    return 1 / (1 + math.exp(-u)) if u > -500 else 0.0


def cubic(c, x):
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]


def from_ab(cp, a, b):
    w, l = logistic((cp - a) / b), logistic((-cp - a) / b)
    return w, max(1e-9, 1 - w - l), l


def chances(params, cp, mat):
    x = min(max(mat, MatLow), MatHigh) / 58
    return from_ab(cp, cubic(params[:4], x), max(1.0, cubic(params[4:], x)))


def old_chances(cp, number):
    x = min(max(number, 8), 120) / 32
    return from_ab(cp, cubic(OldCentre, x), max(1.0, cubic(OldWidth, x)))


def fit(bins, steps=1500):
    """Maximum likelihood over the bins {(cp, material): [losses, draws, wins]} (weighted), by Adam."""
    params = [150.0, 0.0, 0.0, 0.0, 120.0, 0.0, 0.0, 0.0]
    m = [0.0] * 8
    v = [0.0] * 8
    rate, total = 1.0, sum(sum(n) for n in bins.values())
    for step in range(1, steps + 1):
        grad = [0.0] * 8
        loss_sum = 0.0
        for (cp, mat), (nl, nd, nw) in bins.items():
            x = min(max(mat, MatLow), MatHigh) / 58
            a, b = cubic(params[:4], x), max(1.0, cubic(params[4:], x))
            u, t = (cp - a) / b, (-cp - a) / b
            pw, pl = logistic(u), logistic(t)
            pd = max(1e-9, 1 - pw - pl)
            loss_sum -= nw * math.log(max(pw, 1e-12)) + nd * math.log(pd) + nl * math.log(max(pl, 1e-12))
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
    return params


def log_loss(part, model):
    total = weight = 0.0
    for s in part:
        total -= s[4] * math.log(max(1e-12, model(s)[2 - s[3]]))
        weight += s[4]
    return total / weight


def table(title, part, params, key, edges):
    print(title)
    print("  bin                   moves   predicted W   D     L    observed W   D     L")
    for lo, hi in edges:
        sel = [s for s in part if lo <= key(s) <= hi]
        if not sel:
            continue
        weight = sum(s[4] for s in sel)
        pred = [0.0, 0.0, 0.0]
        obs = [0.0, 0.0, 0.0]
        for s in sel:
            w, d, l = chances(params, s[0], s[1])
            pred[0] += s[4] * w
            pred[1] += s[4] * d
            pred[2] += s[4] * l
            obs[2 - s[3]] += s[4]
        p = [x / weight for x in pred]
        o = [x / weight for x in obs]
        print(f"  {lo:6d} .. {hi:6d}  {len(sel):10d}      {p[0]:.3f} {p[1]:.3f} {p[2]:.3f}      {o[0]:.3f} {o[1]:.3f} {o[2]:.3f}")


def quantile_edges(values, count):
    values = sorted(values)
    cuts = [values[len(values) * i // count] for i in range(count)] + [values[-1] + 1]
    return [(cuts[i], cuts[i + 1] - 1) for i in range(count) if cuts[i + 1] > cuts[i]]


def main():
    fit_games = list(games(sys.argv[1].split(",")))
    check_games = list(games(sys.argv[2].split(","))) if len(sys.argv) > 2 else []
    share = lambda gl: sum(1 for r, _ in gl if r == 0.5) / max(1, len(gl))
    fit_draws = share(fit_games)
    target = share(check_games) if check_games else fit_draws
    # Game weights that give the fitted games the draw share of play at a clock.
    draw_weight = target / fit_draws if fit_draws else 1.0
    decisive_weight = (1 - target) / (1 - fit_draws)
    weight_of = lambda r: draw_weight if r == 0.5 else decisive_weight
    train_games = [g for i, g in enumerate(fit_games) if i % 5 != 4]
    held_games = [g for i, g in enumerate(fit_games) if i % 5 == 4]
    train = samples(train_games, weight_of)
    held = samples(held_games, weight_of)
    check = samples(check_games, lambda r: 1.0)
    print(f"node-limited games {len(fit_games)} (draws {fit_draws:.3f}): {len(train_games)} fitted, "
          f"{len(held_games)} held out; scored moves {len(train)} fitted, {len(held)} held out")
    if check_games:
        print(f"games at the clock {len(check_games)} (draws {target:.3f}), none fitted: {len(check)} scored moves")
    print(f"weights: drawn game {draw_weight:.3f}, decisive game {decisive_weight:.3f}")
    bins = {}
    for cp, mat, _, outcome, w in train:
        key = (10 * round(cp / 10), min(max(mat, MatLow), MatHigh))
        bins.setdefault(key, [0.0, 0.0, 0.0])[outcome] += w
    params = fit(bins)
    print("centre a:", ", ".join(f"{p:.4f}" for p in params[:4]))
    print("width b: ", ", ".join(f"{p:.4f}" for p in params[4:]))
    for name, part in (("held-out fifth (weighted)", held), ("games at the clock", check)):
        if not part:
            continue
        print()
        table(f"{name}, by score (cp, ten bins of equal count):", part, params, lambda s: s[0],
              quantile_edges([s[0] for s in part], 10))
        table(f"{name}, by material:", part, params, lambda s: s[1],
              [(0, 9), (10, 19), (20, 29), (30, 39), (40, 49), (50, 59), (60, 69), (70, 78)])
        new = log_loss(part, lambda s: chances(params, s[0], s[1]))
        old = log_loss(part, lambda s: old_chances(s[0], s[2]))
        print(f"{name}: log loss, this model {new:.4f}, the move-number model {old:.4f}")


main()
