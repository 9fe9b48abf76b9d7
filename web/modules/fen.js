// FEN checks as the engine makes them, with the rule that failed said in a player's words, so
// the page never sends a position the engine would refuse. Shared by the page and Node.
//
//   checkFen(text) -> { fen } the FEN as the engine would read it (rights it would drop
//                     dropped, the counters 0 1 when missing), or { error } a sentence.
//   looksLikeFen(text) -> whether a box's text is meant as a FEN rather than a PGN.
import { Chess } from '../node_modules/chess.js/dist/esm/chess.js';

const ordinal = (n) => n + (n === 1 ? 'st' : n === 2 ? 'nd' : n === 3 ? 'rd' : 'th');
const sideName = { w: 'White', b: 'Black' };

export function looksLikeFen(text) {
  const first = text.trim().split(/\s+/)[0] || '';
  return !text.trim().startsWith('[') && first.includes('/');
}

// The board of a placement field as rows from the 8th rank down, or an error.
function readPlacement(field) {
  const ranks = field.split('/');
  if (ranks.length !== 8) {
    return { error: `The FEN's board has ${ranks.length} rank${ranks.length === 1 ? '' : 's'}: it needs 8, from the 8th to the 1st, parted by "/".` };
  }
  const rows = [];
  for (let i = 0; i < 8; ++i) {
    const row = [];
    for (const c of ranks[i]) {
      if (/[1-8]/.test(c)) row.push(...Array(Number(c)).fill(null));
      else if (/[pnbrqkPNBRQK]/.test(c)) row.push(c);
      else return { error: `The FEN's ${ordinal(8 - i)} rank has "${c}", which is neither a man (pnbrqk, capitals for White) nor a count of empty squares.` };
    }
    if (row.length !== 8) return { error: `The FEN's ${ordinal(8 - i)} rank has ${row.length} squares instead of 8.` };
    rows.push(row);
  }
  return { rows };
}

const squareName = (row, file) => 'abcdefgh'[file] + (8 - row);

export function checkFen(text) {
  const fields = text.trim().split(/\s+/);
  if (fields.length < 2) return { error: 'A FEN needs at least the board and the side to move ("w" or "b").' };
  const placement = readPlacement(fields[0]);
  if (placement.error) return placement;
  const { rows } = placement;
  const [, turn, castling = '-', enpassant = '-', half = '0', full = '1'] = fields;
  if (turn !== 'w' && turn !== 'b') return { error: `The side to move is "${turn}": it must be "w" (White) or "b" (Black).` };
  if (!/^(-|[KQkqA-Ha-h]+)$/.test(castling)) return { error: `The castling field is "${castling}": it must be "-" or letters of KQkq.` };
  if (!/^(-|[a-h][36])$/.test(enpassant)) return { error: `The en passant field is "${enpassant}": it must be "-" or a square on the 3rd or 6th rank.` };
  if (!/^\d+$/.test(half) || !/^\d+$/.test(full)) return { error: `The move counters are "${half} ${full}": they must be whole numbers.` };
  if (fields.length > 6) return { error: 'The FEN has more than six fields.' };

  const count = { w: { k: 0, p: 0, all: 0 }, b: { k: 0, p: 0, all: 0 } };
  for (let r = 0; r < 8; ++r) {
    for (let f = 0; f < 8; ++f) {
      const man = rows[r][f];
      if (!man) continue;
      const side = man === man.toUpperCase() ? 'w' : 'b';
      const kind = man.toLowerCase();
      ++count[side].all;
      if (kind === 'k') ++count[side].k;
      if (kind === 'p') {
        ++count[side].p;
        if (r === 0 || r === 7) return { error: `A pawn stands on ${squareName(r, f)}: pawns never stand on the 1st or 8th rank.` };
      }
    }
  }
  for (const side of ['w', 'b']) {
    const c = count[side];
    if (c.k !== 1) return { error: `${sideName[side]} has ${c.k} kings: each side has exactly one.` };
    if (c.p > 8) return { error: `${sideName[side]} has ${c.p} pawns: a side has at most 8.` };
    if (c.all > 16) return { error: `${sideName[side]} has ${c.all} men: a side has at most 16.` };
  }

  // Rights whose king and rook are not on their home squares are dropped, as the engine does.
  const at = (square) => rows[8 - Number(square[1])]['abcdefgh'.indexOf(square[0])];
  const homes = { K: ['K', 'e1', 'R', 'h1'], Q: ['K', 'e1', 'R', 'a1'], k: ['k', 'e8', 'r', 'h8'], q: ['k', 'e8', 'r', 'a8'] };
  const rights = [...'KQkq'].filter((r) => castling.includes(r) && at(homes[r][1]) === homes[r][0] && at(homes[r][3]) === homes[r][2]).join('') || '-';
  const fen = [fields[0], turn, rights, enpassant, half, full].join(' ');

  const board = new Chess(fen, { skipValidation: true });
  const other = turn === 'w' ? 'b' : 'w';
  const king = board.findPiece({ type: 'k', color: other })[0];
  if (board.isAttacked(king, turn)) {
    return { error: `${sideName[other]}'s king is in check with ${sideName[turn]} to move: the side not to move cannot be in check.` };
  }
  // An en passant square counts only behind a pawn that has just passed it; the engine drops
  // any other, and so does this.
  let ep = enpassant;
  if (ep !== '-') {
    const passed = turn === 'w' ? ['6', '5', 'p'] : ['3', '4', 'P'];
    if (ep[1] !== passed[0] || at(ep[0] + passed[1]) !== passed[2] || at(ep) !== null) ep = '-';
  }
  return { fen: [fields[0], turn, rights, ep, half, full].join(' ') };
}
