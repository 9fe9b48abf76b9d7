// A game as the review reads and writes it: tags in order, the main line's moves with their
// NAGs, comments (text and [%...] commands apart) and variations kept as read, the result.
// Built from a PGN text (Node, pgn-read.js) or from a chess.js game (the page).
//   { tags: [[name, value]], comment, moves: [{ san, nags: [n], before, comment,
//     commands: [[name, value]], variations: [[move...]] }], result, error }
// error: null, or { ply, san, reason } where the main line was cut.

const Results = new Set(['1-0', '0-1', '1/2-1/2', '*']);

export function tagOf(game, name) {
  const t = game.tags.find(([n]) => n === name);
  return t ? t[1] : undefined;
}

export function setTag(game, name, value) {
  const t = game.tags.find(([n]) => n === name);
  if (t) t[1] = value;
  else game.tags.push([name, value]);
}

export function normaliseResult(text) {
  return Results.has(text) ? text : '*';
}

// From a chess.js game whose comments may carry [%...] commands (the page's loaded PGN).
export function gameFromChess(chess) {
  const comments = new Map(chess.getComments().map((c) => [c.fen, c.comment]));
  const headers = chess.getHeaders ? chess.getHeaders() : chess.header();
  const tags = Object.entries(headers).filter(([, v]) => v !== null && v !== undefined);
  const history = chess.history({ verbose: true });
  const moves = history.map((m) => {
    const { text, commands } = splitComment(comments.get(m.after) ?? '');
    return { san: m.san, nags: [], before: null, comment: text || null, commands, variations: [] };
  });
  const result = normaliseResult(headers.Result ?? '*');
  return { tags, comment: null, moves, result, error: null };
}

// A comment's [%name value] commands apart from its text.
export function splitComment(comment) {
  const commands = [];
  const text = comment.replace(/\[%(\w+)\s+([^\]]*)\]/g, (_, name, value) => {
    commands.push([name, value.trim()]);
    return '';
  }).replace(/\s+/g, ' ').trim();
  return { text, commands };
}
