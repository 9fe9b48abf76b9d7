// One game's review: replayed, scored position by position, judged and annotated. The page and
// the command line both come here; only the engine object differs.
import { replay, scorePositions } from './analysis.js';
import { annotate, writeGame } from './annotate.js';

// { game, review, pgn, error } for a game of game.js; null when stopped. error: the game's
// own fault (unreadable or illegal from some move), its review covering what came before.
export async function reviewGame(game, engine, limit, options = {}) {
  const { positions, error: illegal } = replay(game);
  const error = illegal || game.error;
  if (!positions.length) {
    return { game, review: null, pgn: writeGame(annotateNothing(game, error)), error };
  }
  const scored = await scorePositions(positions, engine, limit, options);
  if (!scored) return null;
  const cut = error ? { ...error, number: error.number ?? positions.at(-1).number, turn: error.turn ?? positions.at(-1).turn } : null;
  const { game: annotated, review } = annotate(game, scored, cut);
  return { game: annotated, review, positions: scored, pgn: writeGame(annotated), error };
}

function annotateNothing(game, error) {
  const words = `Review stopped: ${error.san} is ${error.reason === 'illegal' ? 'not a legal move here' : error.reason}.`;
  return { ...game, moves: [], comment: game.comment ? `${game.comment} ${words}` : words };
}
