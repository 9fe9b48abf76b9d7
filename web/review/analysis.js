// A game's main line replayed by chess.js and every position of it scored by an engine: any
// object with analyse(fen, limit) -> { score: {cp}|{mate}, wdl: [w, d, l], best, pv } for the
// side to move (the native driver, engine.js, or the page's worker, worker-engine.js).
import { Chess } from '../node_modules/chess.js/dist/esm/chess.js';

// The positions of the main line, cut before its first illegal move (game.error then says
// where). Each: { fen, turn, number, legal, uci (of the move from it), san }.
export function replay(game) {
  const setUp = game.tags.find(([n]) => n === 'FEN');
  let chess;
  try {
    chess = setUp ? new Chess(setUp[1]) : new Chess();
  } catch (e) {
    return { positions: [], error: { ply: 0, san: setUp[1], reason: 'a start position that cannot be played' } };
  }
  const positions = [];
  const at = () => ({ fen: chess.fen(), turn: chess.turn(), number: chess.moveNumber(), legal: chess.moves().length });
  let error = null;
  for (const [i, m] of game.moves.entries()) {
    const here = at();
    let made = null;
    try {
      made = chess.move(m.san);
    } catch (e) {
      made = null;
    }
    if (!made) {
      error = { ply: i, san: m.san, reason: 'illegal', number: here.number, turn: here.turn };
      break;
    }
    positions.push({ ...here, uci: made.from + made.to + (made.promotion || ''), san: made.san });
  }
  positions.push({ ...at(), uci: null, san: null });
  return { positions, error };
}

// SAN of a line of UCI moves from fen, with move numbers: "12. Nf3 Nc6 13. d4", at most plies.
export function lineText(fen, uciMoves, plies = 10) {
  const chess = new Chess(fen);
  const words = [];
  for (const [i, u] of uciMoves.slice(0, plies).entries()) {
    let made;
    try {
      made = chess.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] });
    } catch (e) {
      break;
    }
    const number = made.before.split(' ')[5];
    if (made.color === 'w') words.push(`${number}.`);
    else if (i === 0) words.push(`${number}...`);
    words.push(made.san);
  }
  return words.join(' ');
}

// Every position scored, in order; onPosition(i, count) after each; stops early (returns
// null) when isStopped() says so.
export async function scorePositions(positions, engine, limit, { onPosition, isStopped } = {}) {
  const scored = [];
  for (const [i, p] of positions.entries()) {
    if (isStopped && isStopped()) return null;
    const r = await engine.analyse(p.fen, limit);
    scored.push({ ...p, ...r });
    if (onPosition) onPosition(i + 1, positions.length);
  }
  return scored;
}
