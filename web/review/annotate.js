// The review written into the game: [%eval] after every move (White's view, pawns or #mate),
// NAGs and a better-move comment on judged moves, the sides' accuracy and average loss in the
// tags; what the game had (comments, NAGs, variations, other [%...] commands) kept. Also the
// PGN writer of game.js's games.
import { judgeGame, JudgementNags, JudgementNames } from './judgement.js';
import { lineText } from './analysis.js';
import { setTag } from './game.js';

// A position's score as [%eval] reads it: White's view.
export function evalText(p) {
  const sign = p.turn === 'w' ? 1 : -1;
  if (p.score.mate !== undefined) {
    const mate = p.score.mate * sign;
    return mate === 0 ? (p.turn === 'w' ? '#-0' : '#0') : `#${mate}`;
  }
  return ((p.score.cp * sign) / 100).toFixed(2);
}

const QualityNags = new Set([1, 2, 3, 4, 5, 6]);

// The game with the review in it (a new game; the one given is left as it was) and the
// review's figures.
export function annotate(game, scored, cut) {
  const plays = scored.slice(0, -1);
  const review = judgeGame(scored, plays);
  const out = { ...game, tags: game.tags.map((t) => [...t]), moves: game.moves.slice(0, plays.length).map((m) => ({ ...m })) };
  out.moves.forEach((m, i) => {
    const after = scored[i + 1];
    m.commands = [['eval', evalText(after)], ...m.commands.filter(([n]) => n !== 'eval')];
    const j = review.moves[i];
    if (!j.judgement) return;
    const before = scored[i];
    if (!m.nags.some((n) => QualityNags.has(n))) m.nags = [JudgementNags[j.judgement], ...m.nags];
    const best = lineText(before.fen, [before.best], 1).replace(/^\d+\.+\s*/, '');
    const words = `${JudgementNames[j.judgement]}. ${best} was best: ${lineText(before.fen, before.pv)}`;
    m.comment = m.comment ? `${m.comment} ${words}` : words;
  });
  if (cut) {
    const where = `${cut.number}${cut.turn === 'w' ? '.' : '...'} ${cut.san}`;
    const words = `Review stopped: ${where} is ${cut.reason === 'illegal' ? 'not a legal move here' : 'unreadable'}.`;
    if (out.moves.length) {
      const last = out.moves[out.moves.length - 1];
      last.comment = last.comment ? `${last.comment} ${words}` : words;
    } else out.comment = out.comment ? `${out.comment} ${words}` : words;
  }
  for (const [side, name] of [['w', 'White'], ['b', 'Black']]) {
    const s = review.sides[side];
    if (s.accuracy !== null) setTag(out, `${name}Accuracy`, s.accuracy.toFixed(1));
    if (s.acpl !== null) setTag(out, `${name}ACPL`, String(Math.round(s.acpl)));
  }
  return { game: out, review };
}

const NagSymbols = { 1: '!', 2: '?', 3: '!!', 4: '??', 5: '!?', 6: '?!' };

function commentText(m) {
  const commands = m.commands.map(([n, v]) => `[%${n}\u0000${String(v).replace(/\s+/g, '\u0000')}]`).join(' ');
  const text = [commands, m.comment || ''].filter(Boolean).join(' ').replace(/\}/g, ')');
  // A command stays on one line: its inner spaces are not places to break the line.
  return text ? `{${text}}` : null;
}

// The movetext tokens of a line starting at ply (0: White's first move of move 1).
function lineTokens(moves, ply, tokens) {
  let needNumber = true;
  moves.forEach((m, i) => {
    const p = ply + i;
    const number = Math.floor(p / 2) + 1;
    if (m.before) {
      tokens.push(`{${m.before.replace(/\}/g, ')')}}`);
      needNumber = true;
    }
    if (p % 2 === 0) tokens.push(`${number}.`);
    else if (needNumber) tokens.push(`${number}...`);
    const quality = m.nags.find((n) => NagSymbols[n]);
    tokens.push(m.san.replace(/[!?]+$/, '') + (quality ? NagSymbols[quality] : ''));
    for (const n of m.nags) if (n !== quality) tokens.push(`$${n}`);
    needNumber = false;
    const c = commentText(m);
    if (c) {
      tokens.push(c);
      needNumber = true;
    }
    for (const v of m.variations) {
      tokens.push('(');
      lineTokens(v, p, tokens);
      tokens.push(')');
      needNumber = true;
    }
  });
}

function startPly(game) {
  const fen = game.tags.find(([n]) => n === 'FEN');
  if (!fen) return 0;
  const f = fen[1].split(/\s+/);
  return 2 * ((Number(f[5]) || 1) - 1) + (f[1] === 'b' ? 1 : 0);
}

export function writeGame(game) {
  const head = game.tags.map(([n, v]) => `[${n} "${String(v).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`).join('\n');
  const tokens = [];
  if (game.comment) tokens.push(`{${game.comment.replace(/\}/g, ')')}}`);
  lineTokens(game.moves, startPly(game), tokens);
  tokens.push(game.result);
  // Lines of at most 80 characters where the words allow; a "(" keeps to what follows.
  const lines = [];
  let line = '';
  for (const t of tokens.join(' ').replace(/\( /g, '(').replace(/ \)/g, ')').split(' ')) {
    if (line && line.length + 1 + t.length > 80) {
      lines.push(line);
      line = t;
    } else line = line ? `${line} ${t}` : t;
  }
  if (line) lines.push(line);
  return `${head}${head ? '\n\n' : ''}${lines.join('\n').replace(/\u0000/g, ' ')}\n\n`;
}
