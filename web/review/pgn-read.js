// PGN in, for Node: a stream cut into the texts of its games (without reading it whole), and
// each text read into a game (game.js) by @mliebelt/pgn-parser, which keeps comments, NAGs and
// variations (chess.js 1.4 drops the last two). A text the parser cannot read to the end is
// read as far as it can: its last readable move, with the reason.
import pgnParser from '@mliebelt/pgn-parser';
import { normaliseResult } from './game.js';

const { parse } = pgnParser;

// The game texts of a stream of lines, one at a time: a tag line after movetext (outside a
// comment) starts the next game. Yields { text, bytes } with the bytes read so far.
export async function* gameTexts(lines) {
  let current = [];
  let seenMoves = false;
  let inComment = false;
  let bytes = 0;
  for await (const raw of lines) {
    bytes += Buffer.byteLength(raw) + 1;
    const line = raw.replace(/^\uFEFF/, '');
    if (!inComment && /^\s*\[/.test(line) && seenMoves) {
      yield { text: current.join('\n'), bytes };
      current = [];
      seenMoves = false;
    }
    current.push(line);
    if (inComment || !/^\s*(\[.*)?$/.test(line) && !line.startsWith('%')) {
      if (line.trim()) seenMoves = true;
      inComment = stillInComment(line, inComment);
    }
  }
  if (current.some((l) => l.trim())) yield { text: current.join('\n'), bytes };
}

// Whether a line leaves a brace comment open ('{' .. '}'; ';' comments to the line's end).
function stillInComment(line, open) {
  for (const ch of line) {
    if (open) {
      if (ch === '}') open = false;
    } else if (ch === '{') open = true;
    else if (ch === ';') break;
  }
  return open;
}

function moveOf(m) {
  const diag = m.commentDiag || {};
  const commands = [];
  for (const [name, value] of Object.entries(diag)) {
    if (name === 'comment') continue;
    if (name === 'colorArrows') commands.push(['cal', value.join(',')]);
    else if (name === 'colorFields') commands.push(['csl', value.join(',')]);
    else commands.push([name, typeof value === 'object' ? JSON.stringify(value) : String(value)]);
  }
  const text = diag.comment !== undefined ? diag.comment : m.commentAfter;
  return {
    san: m.notation.notation,
    nags: (m.nag || []).map((n) => Number(String(n).replace('$', ''))).filter((n) => Number.isInteger(n)),
    before: m.commentMove ? m.commentMove.trim() : null,
    comment: text && text.trim() ? text.trim() : null,
    commands,
    variations: (m.variations || []).map((v) => v.map(moveOf)),
  };
}

function gameOf(parsed) {
  const tags = Object.entries(parsed.tags || {}).filter(([n, v]) => n !== 'messages' && typeof v !== 'object')
    .map(([n, v]) => [n, String(v)]);
  // Tags pgn-parser turns into records: their text back.
  for (const [n, v] of Object.entries(parsed.tags || {}))
    if (n !== 'messages' && v && typeof v === 'object' && typeof v.value === 'string') tags.push([n, v.value]);
  const comment = parsed.gameComment && parsed.gameComment.comment ? parsed.gameComment.comment.trim() : null;
  const result = normaliseResult(tags.find(([n]) => n === 'Result')?.[1] ?? '*');
  return { tags, comment, moves: (parsed.moves || []).map(moveOf), result, error: null };
}

function tryParse(text) {
  try {
    return { game: parse(text, { startRule: 'game' }) };
  } catch (e) {
    return { error: e };
  }
}

// The game of one text; a text unreadable from some point is cut before it, its game with
// error { ply, san, reason } (ply: the moves kept).
export function readGame(text) {
  const first = tryParse(text);
  if (first.game) return gameOf(first.game);
  const offset = first.error.location ? first.error.location.start.offset : 0;
  const found = first.error.found ?? 'end of text';
  const word = text.slice(offset).match(/^\S*/)[0] || found;
  // Back off word by word until the part before the fault reads, its open variations closed.
  let end = offset;
  for (let tries = 0; tries < 200 && end > 0; ++tries) {
    const head = text.slice(0, end);
    const open = Math.max(0, (head.match(/\(/g) || []).length - (head.match(/\)/g) || []).length);
    const braces = (head.match(/\{/g) || []).length > (head.match(/\}/g) || []).length ? '}' : '';
    const attempt = tryParse(head + braces + ')'.repeat(open) + ' *');
    if (attempt.game) {
      const game = gameOf(attempt.game);
      game.result = normaliseResult(game.tags.find(([n]) => n === 'Result')?.[1] ?? '*');
      game.error = { ply: game.moves.length, san: word, reason: 'unreadable' };
      return game;
    }
    const cut = head.replace(/\s*\S+\s*$/, '');
    end = cut.length < head.length ? cut.length : end - 1;
  }
  return { tags: [], comment: null, moves: [], result: '*', error: { ply: 0, san: word, reason: 'unreadable' } };
}
