// A game as a tree of moves: the main line is each node's first child, the others are its
// variations. Each node keeps its SAN, UCI move, FEN, comment and NAGs, so the tree is all a
// move list, a board or the engine needs. chess.js makes the moves; PGN is read with
// @mliebelt/pgn-parser, since chess.js reads a PGN's variations only to throw them away.
// Shared by the page and Node: a page loads the parser's
// node_modules/@mliebelt/pgn-parser/lib/index.umd.js with a classic script before this module
// (it sets globalThis.PgnParser); Node requires it.
//
//   const tree = new GameTree(fen?)      tree.root: the start, a node without a move
//   tree.play(node, move) -> child       move: SAN or { from, to, promotion }; an existing child
//                                        with the same move is reused, else a variation starts
//   tree.remove(node)                    node and what follows it go
//   tree.path(node) / tree.mainline()    nodes from the root
//   tree.find(id)                        nodes have small integer ids, kept by toJSON
//   tree.pgn({ headers, result }) -> text, wrapped at 80 columns, never inside a token
//   readPgn(text) -> { tree, headers, result }, or throws an Error whose message says what is wrong
//   ending(tree, node) -> null or { result, termination, text } of the position at node
import { Chess } from '../node_modules/chess.js/dist/esm/chess.js';
import { checkFen } from './fen.js';

export const StartFen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const parser = globalThis.PgnParser
  ?? (await import('node:module')).createRequire(import.meta.url)('@mliebelt/pgn-parser');

export class GameTree {
  constructor(fen = StartFen) {
    this.nextId = 1;
    this.root = { id: 0, fen, ply: 0, parent: null, children: [], comment: '', nags: [] };
    this.byId = new Map([[0, this.root]]);
  }

  find(id) { return this.byId.get(id) || null; }

  play(node, move) {
    const board = new Chess(node.fen);
    let made;
    try {
      made = board.move(move);
    } catch {
      return null;
    }
    const uci = made.from + made.to + (made.promotion || '');
    const known = node.children.find((c) => c.uci === uci);
    if (known) return known;
    const child = {
      id: this.nextId++, san: made.san, uci, from: made.from, to: made.to, colour: made.color,
      fen: board.fen(), ply: node.ply + 1, parent: node, children: [], comment: '', nags: [],
    };
    node.children.push(child);
    this.byId.set(child.id, child);
    return child;
  }

  remove(node) {
    if (!node.parent) return;
    node.parent.children = node.parent.children.filter((c) => c !== node);
    const forget = (n) => { this.byId.delete(n.id); n.children.forEach(forget); };
    forget(node);
  }

  path(node) {
    const nodes = [];
    for (let n = node; n; n = n.parent) nodes.unshift(n);
    return nodes;
  }

  mainline(from = this.root) {
    const nodes = [from];
    while (nodes[nodes.length - 1].children.length) nodes.push(nodes[nodes.length - 1].children[0]);
    return nodes;
  }

  last() { const line = this.mainline(); return line[line.length - 1]; }

  // The moves from the root to node in UCI, for the engine's "position ... moves".
  uciMoves(node) { return this.path(node).slice(1).map((n) => n.uci); }

  toJSON() {
    const write = (n) => ({ id: n.id, uci: n.uci, comment: n.comment || undefined, nags: n.nags.length ? n.nags : undefined,
      children: n.children.map(write) });
    return { fen: this.root.fen, comment: this.root.comment, nextId: this.nextId, root: write(this.root) };
  }

  static fromJSON(data) {
    const tree = new GameTree(data.fen);
    tree.root.comment = data.comment || '';
    const read = (parent, saved) => {
      for (const c of saved.children) {
        const node = tree.play(parent, { from: c.uci.slice(0, 2), to: c.uci.slice(2, 4), promotion: c.uci[4] });
        if (!node) continue;
        tree.byId.delete(node.id);
        node.id = c.id;
        tree.byId.set(node.id, node);
        node.comment = c.comment || '';
        node.nags = c.nags || [];
        read(node, c);
      }
    };
    read(tree.root, data.root);
    tree.nextId = Math.max(data.nextId || 0, ...tree.byId.keys()) + 1;
    return tree;
  }

  // The move text's tokens in order: a move number is written before White's moves and before
  // a Black move that follows anything but its own White move.
  tokens() {
    const out = [];
    const comment = (text) => { if (text) out.push(`{${text.replace(/}/g, ')').replace(/\s+/g, ' ').trim()}}`); };
    // A move number and its move are one token, so that no line parts them.
    const number = (n, force) => {
      if (n.colour === 'w') return `${moveNumber(n)}. `;
      return force ? `${moveNumber(n)}... ` : '';
    };
    const moveTokens = (n, force) => {
      out.push(number(n, force) + n.san);
      for (const nag of n.nags) out.push(nag);
      comment(n.comment);
    };
    const line = (from, force) => {
      let node = from;
      let again = force;
      while (node.children.length) {
        const [main, ...others] = node.children;
        moveTokens(main, again);
        again = !!main.comment;
        for (const v of others) {
          out.push('(');
          moveTokens(v, true);
          line(v, !!v.comment);
          out.push(')');
          again = true;
        }
        node = main;
      }
    };
    comment(this.root.comment);
    line(this.root, true);
    return out;
  }

  pgn({ headers = {}, result = '*' } = {}) {
    const all = { ...headers };
    if (this.root.fen !== StartFen) { all.SetUp = '1'; all.FEN = this.root.fen; }
    all.Result = result;
    const roster = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
    const keys = [...roster.filter((k) => k in all || k !== 'Round'), ...Object.keys(all).filter((k) => !roster.includes(k))];
    const head = keys.map((k) => `[${k} "${String(all[k] ?? (k === 'Date' ? '????.??.??' : '?')).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`);
    const lines = [];
    let current = '';
    // A comment breaks between its words, never inside a [%...] command such as [%eval 0.34].
    const words = (t) => t.replace(/\[%[^\]]*\]/g, (c) => c.replace(/ /g, '\u0000')).split(' ').map((w) => w.replace(/\u0000/g, ' '));
    for (const word of [...this.tokens(), result].flatMap((t) => (t.startsWith('{') ? words(t) : [t]))) {
      const glue = current === '' || current.endsWith('(') || word === ')' ? '' : ' ';
      if (current.length + glue.length + word.length > 80 && current) { lines.push(current); current = word; }
      else current += glue + word;
    }
    if (current) lines.push(current);
    return head.join('\n') + '\n\n' + lines.join('\n') + '\n';
  }
}

// The number of the move that a node makes, read from the position it is made in.
export const moveNumber = (node) => Number(node.parent.fen.split(' ')[5]);

// A NAG's glyph for a move list; the PGN keeps the $ number.
const glyphs = { $1: '!', $2: '?', $3: '!!', $4: '??', $5: '!?', $6: '?!', $7: '□', $10: '=', $13: '∞', $14: '⩲',
  $15: '⩱', $16: '±', $17: '∓', $18: '+−', $19: '−+', $22: '⨀', $32: '⟳', $36: '→', $40: '↑', $132: '⇆', $146: 'N' };
export const nagGlyph = (nag) => glyphs[nag] || nag;

export function readPgn(text) {
  let game;
  try {
    game = parser.parse(text, { startRule: 'game' });
  } catch (error) {
    const where = error.location ? ` at line ${error.location.start.line}, column ${error.location.start.column}` : '';
    const found = error.found ? `"${error.found}"` : 'the end';
    throw new Error(`The PGN cannot be read${where}: ${found} is not a move, a move number, a comment or a result there.`);
  }
  const headers = {};
  for (const [k, v] of Object.entries(game.tags || {})) {
    if (k !== 'messages' && typeof v === 'string') headers[k] = v;
    else if (k === 'Date' && v && v.value) headers[k] = v.value;
  }
  let fen = StartFen;
  if (headers.FEN) {
    const checked = checkFen(headers.FEN);
    if (checked.error) throw new Error('The PGN\'s FEN header: ' + checked.error);
    fen = checked.fen;
  }
  delete headers.FEN;
  delete headers.SetUp;
  const tree = new GameTree(fen);
  if (game.gameComment && game.gameComment.comment) tree.root.comment = game.gameComment.comment;
  const add = (start, moves) => {
    let node = start;
    for (const m of moves) {
      const parent = node;
      const san = m.notation.notation;
      const child = tree.play(parent, san);
      if (!child) {
        const dots = parent.fen.split(' ')[1] === 'w' ? '.' : '...';
        throw new Error(`The PGN's move ${parent.fen.split(' ')[5]}${dots} ${san} is not legal in its position.`);
      }
      const comment = [m.commentMove, m.commentAfter].filter(Boolean).join(' ');
      if (comment) child.comment = child.comment ? child.comment + ' ' + comment : comment;
      for (const nag of m.nag || []) if (!child.nags.includes(nag)) child.nags.push(nag);
      for (const variation of m.variations || []) add(parent, variation);
      node = child;
    }
  };
  add(tree.root, game.moves || []);
  const result = ['1-0', '0-1', '1/2-1/2'].includes(headers.Result) ? headers.Result : '*';
  return { tree, headers, result };
}

// The end of the game at node: a position that ends it, read along the path for repetition.
export function ending(tree, node) {
  const board = new Chess(node.fen);
  const mover = board.turn() === 'w' ? 'White' : 'Black';
  if (board.isCheckmate()) {
    return { result: board.turn() === 'w' ? '0-1' : '1-0', termination: 'checkmate', text: `Checkmate: ${mover === 'White' ? 'Black' : 'White'} wins.` };
  }
  if (board.isStalemate()) return { result: '1/2-1/2', termination: 'stalemate', text: `Stalemate: ${mover} has no move. Draw.` };
  if (board.isInsufficientMaterial()) return { result: '1/2-1/2', termination: 'insufficient material', text: 'Neither side can mate: draw.' };
  if (Number(node.fen.split(' ')[4]) >= 100) return { result: '1/2-1/2', termination: 'fifty-move rule', text: 'Fifty moves without a capture or a pawn move: draw.' };
  const key = (fen) => fen.split(' ').slice(0, 4).join(' ');
  const here = key(node.fen);
  if (tree.path(node).filter((n) => key(n.fen) === here).length >= 3) {
    return { result: '1/2-1/2', termination: 'threefold repetition', text: 'The same position three times: draw.' };
  }
  return null;
}
