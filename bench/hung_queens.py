#!/usr/bin/env python3
"""Reads match PGNs written in UCI notation (fastchess's -pgnout notation=uci) and counts, for
each player, the queens it hung: a move after which the opponent takes its queen at once and,
over those two plies and its own reply, it is down six pawns or more (a queen for at most a
minor piece). Queen trades and queens given for a rook or more do not count.
  bench/hung_queens.py PGN...                      hung queens per game of each player
  bench/hung_queens.py --match PGN UPPER LOWER     also UPPER's W/D/L against LOWER and the Elo
                                                   difference with its 95% interval
  bench/hung_queens.py --chain PGN...              the chain's table from bench/strength_chain.sh's
                                                   chain-UPPER-LOWER.pgn files: each step's W/D/L
                                                   (the lower level's), measured difference and
                                                   interval, the figures' difference, and the fit
"""
import math
import re
import sys

VALUE = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}


def board_of(fen):
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board[(f, 7 - r)] = c
                f += 1
    return board, fen.split()[1]


def square(s):
    return ord(s[0]) - ord("a"), int(s[1]) - 1


def play(board, move):
    """Plays a UCI move on the placement; returns the man taken (or None)."""
    a, b = square(move[:2]), square(move[2:4])
    man = board.pop(a)
    taken = board.get(b)
    if man.lower() == "k" and taken is not None and taken.isupper() == man.isupper():
        # The king takes its own rook: castling as Chess960 writes it.
        board.pop(b)
        side = 6 if b[0] > a[0] else 2
        board[(side, a[1])] = man
        board[(side - 1 if side == 6 else 3, a[1])] = taken
        return None
    if man.lower() == "k" and abs(b[0] - a[0]) == 2:
        rook_from = (7, a[1]) if b[0] > a[0] else (0, a[1])
        board[((a[0] + b[0]) // 2, a[1])] = board.pop(rook_from)
    if man.lower() == "p" and a[0] != b[0] and taken is None:
        taken = board.pop((b[0], a[1]))  # en passant
    if len(move) > 4:
        man = move[4].upper() if man.isupper() else move[4].lower()
    board[b] = man
    return taken


def material(board, white):
    return sum(VALUE[m.lower()] for m in board.values() if m.isupper() == white)


def games(paths):
    for path in paths:
        for text in re.split(r"\n(?=\[Event )", open(path).read()):
            tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', text))
            if "Result" not in tags:
                continue
            body = re.sub(r"\{[^}]*\}", " ", text[text.rfind("]") + 1:])
            moves = [t for t in body.split() if re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", t)]
            yield tags, moves


def hung_queens(tags, moves):
    """The number of queens White and Black hung in one game."""
    board, turn = board_of(tags.get("FEN", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"))
    white = turn == "w"
    states = [dict(board)]  # the placement before each ply, and after the last
    takes = []  # the man each ply took
    for m in moves:
        takes.append(play(board, m))
        states.append(dict(board))

    def balance(state, side):
        return material(state, side) - material(state, not side)

    hung = [0, 0]
    for p in range(len(moves) - 1):
        mine = white == (p % 2 == 0)
        taken = takes[p + 1]
        if taken is None or taken.lower() != "q" or taken.isupper() != mine:
            continue
        # The mover's balance before its move and after its reply to the capture.
        if balance(states[p], mine) - balance(states[min(p + 3, len(moves))], mine) >= 6:
            hung[0 if mine else 1] += 1
    return hung


def score_of(tags_results, name):
    """Wins, draws and losses of the player name over (tags) records."""
    w = d = l = 0
    for tags in tags_results:
        r = tags["Result"]
        if r == "1/2-1/2":
            d += 1
        elif r in ("1-0", "0-1"):
            if (r == "1-0") == (tags["White"] == name):
                w += 1
            else:
                l += 1
    return w, d, l


def elo(x):
    x = min(max(x, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / x - 1)


def difference(w, d, l):
    """The Elo difference of a W/D/L and its 95% interval, from the trinomial variance of one
    game's score over the games' own W/D/L."""
    n = w + d + l
    s = (w + d / 2) / n
    half = 1.96 * math.sqrt((w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n / n)
    return elo(s), elo(s - half), elo(s + half)


def main():
    args = sys.argv[1:]
    mode = args[0] if args[:1] in (["--match"], ["--chain"]) else ""
    count = {}
    played = {}
    twice = {}  # games in which a player gave two queens or more
    matches = []  # (path, tags of each game)
    for path in args[1:] if mode == "--chain" else args[1:2] if mode else args:
        tags_list = []
        for tags, moves in games([path]):
            tags_list.append(tags)
            for name, h in zip((tags["White"], tags["Black"]), hung_queens(tags, moves)):
                count[name] = count.get(name, 0) + h
                played[name] = played.get(name, 0) + 1
                twice[name] = twice.get(name, 0) + (h >= 2)
        matches.append((path, tags_list))
    if mode == "--match":
        upper, lower = args[2], args[3]
        w, d, l = score_of(matches[0][1], upper)
        e, lo, hi = difference(w, d, l)
        print(f"{upper} vs {lower}: +{w} ={d} -{l} of {w + d + l}, score {100 * (w + d / 2) / (w + d + l):.1f}%, "
              f"difference {e:+.0f} (95%: {lo:+.0f}..{hi:+.0f})", end="; ")
    if mode == "--chain":
        # Each PGN chain-UPPER-LOWER.pgn; the fit carries the first upper level's figure down the
        # chain by the measured differences.
        steps = []
        for path, tags_list in matches:
            upper, lower = map(int, re.search(r"chain-(\d+)-(\d+)\.pgn$", path).groups())
            steps.append((upper, lower, tags_list))
        steps.sort(reverse=True)
        fitted = {steps[0][0]: steps[0][0]}
        print("level  opponent  games  +   =   -   difference (95%)     figures  fit    within")
        for upper, lower, tags_list in steps:
            w, d, l = score_of(tags_list, f"Elo{lower}")
            e, lo, hi = difference(w, d, l)
            fitted[lower] = fitted.get(upper, upper) + e
            inside = lo <= lower - upper <= hi
            print(f"{lower:<6} {upper:<9} {w + d + l:<6} {w:<3} {d:<3} {l:<3} {e:+5.0f} ({lo:+5.0f}..{hi:+5.0f})  "
                  f"{lower - upper:+5d}    {fitted[lower]:5.0f}  {'yes' if inside else 'no'}")
    print("hung queens per game: " + ", ".join(f"{k} {count[k] / played[k]:.2f} ({count[k]} in {played[k]}, "
                                               f"{twice[k]} games with two or more)"
                                               for k in sorted(count, key=lambda k: (-int(re.sub(r"\D", "", k) or 0), k))))


main()
