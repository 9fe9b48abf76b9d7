// Judgement of the moves of a scored game: win-chance drop, inaccuracy / mistake / blunder,
// per-move and per-side accuracy, average centipawn loss. Pure functions, for the page and Node.
//
// A position's win chance is the expected score of the side to move from the engine's WDL
// figures, (W + D / 2) / 1000, between 0 and 1. A move's drop is the mover's win chance before
// it (best play) less the mover's win chance after it, never below 0.

// Drops at which a move is judged, on the expected score 0..1: lichess's 0.1 / 0.2 / 0.3 on its
// -1..1 scale of winning chances.
export const Thresholds = { inaccuracy: 0.05, mistake: 0.1, blunder: 0.15 };
export const JudgementNags = { inaccuracy: 6, mistake: 2, blunder: 4 };  // ?! ? ??
export const JudgementNames = { inaccuracy: 'Inaccuracy', mistake: 'Mistake', blunder: 'Blunder' };

// Centipawn figures are capped where the loss stops meaning anything (a mate counts as the cap).
export const CpCap = 1000;

export function winChance(wdl) {
  return (wdl[0] + wdl[1] / 2) / 1000;
}

// The score of a position as centipawns for the side to move, a mate as the cap.
export function cappedCp(score) {
  if (score.mate !== undefined) return score.mate > 0 ? CpCap : -CpCap;  // mate 0: mated
  return Math.max(-CpCap, Math.min(CpCap, score.cp));
}

export function judge(drop) {
  if (drop >= Thresholds.blunder) return 'blunder';
  if (drop >= Thresholds.mistake) return 'mistake';
  if (drop >= Thresholds.inaccuracy) return 'inaccuracy';
  return null;
}

// Accuracy of one move, 0..100, from the mover's win percent before and after it (lichess's
// curve, with its one-point allowance for the engine's own imprecision).
export function moveAccuracy(beforePct, afterPct) {
  const drop = Math.max(0, beforePct - afterPct);
  const raw = 103.1668100711649 * Math.exp(-0.04354415386753951 * drop) - 3.166924740191411 + 1;
  return Math.max(0, Math.min(100, raw));
}

function deviation(values) {
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return Math.sqrt(values.reduce((a, v) => a + (v - mean) ** 2, 0) / values.length);
}

// Per side, lichess's game accuracy: the mean of a volatility-weighted mean and the harmonic
// mean of the side's move accuracies. whitePct[i] is White's win percent at position i (0..n);
// moves[i] is the move from position i, with its accuracy.
export function sideAccuracies(whitePct, moves) {
  const n = moves.length;
  const size = Math.max(2, Math.min(8, Math.floor(n / 10)));
  // One window for each move: the win percents of the `size` positions ending after it, the
  // first moves sharing the opening window.
  const weights = [];
  for (let i = 0; i < n; ++i) {
    const end = Math.max(size, i + 2);
    const window = whitePct.slice(Math.max(0, end - size), end);
    weights.push(Math.max(0.5, Math.min(12, deviation(window))));
  }
  const result = {};
  for (const side of ['w', 'b']) {
    let sum = 0, weightSum = 0, inverse = 0, count = 0;
    moves.forEach((m, i) => {
      if (m.side !== side) return;
      sum += m.accuracy * weights[i];
      weightSum += weights[i];
      inverse += 1 / Math.max(m.accuracy, 1);
      ++count;
    });
    result[side] = count === 0 ? null : (sum / weightSum + count / inverse) / 2;
  }
  return result;
}

// Everything judged about a game from its scored positions. positions[i]: { turn: 'w'|'b',
// score: {cp}|{mate}, wdl: [w, d, l], best, pv, legal } for the side to move at position i;
// moves[i]: { uci } played from position i. Returns per move { drop, cpLoss, accuracy,
// judgement (or null), forced } and per side { accuracy, acpl }.
export function judgeGame(positions, moves) {
  const judged = [];
  const whitePct = positions.map((p) => 100 * (p.turn === 'w' ? winChance(p.wdl) : 1 - winChance(p.wdl)));
  moves.forEach((move, i) => {
    const before = positions[i], after = positions[i + 1];
    const forced = before.legal === 1;
    const drop = Math.max(0, winChance(before.wdl) - (1 - winChance(after.wdl)));
    const cpLoss = Math.max(0, cappedCp(before.score) + cappedCp(after.score));
    // The engine's own choice is not judged: what it then finds a ply deeper is its own noise.
    const judgement = forced || move.uci === before.best ? null : judge(drop);
    const accuracy = moveAccuracy(100 * winChance(before.wdl), 100 * (1 - winChance(after.wdl)));
    judged.push({ side: before.turn, drop, cpLoss, accuracy, judgement, forced });
  });
  const accuracies = sideAccuracies(whitePct, judged);
  const sides = {};
  for (const side of ['w', 'b']) {
    const own = judged.filter((m) => m.side === side);
    sides[side] = {
      accuracy: accuracies[side],
      acpl: own.length ? own.reduce((a, m) => a + m.cpLoss, 0) / own.length : null,
      counts: Object.fromEntries(Object.keys(Thresholds).map((k) => [k, own.filter((m) => m.judgement === k).length])),
    };
  }
  return { moves: judged, sides, whitePct };
}
