// The page's modules that need no browser: FEN checks, the game tree and its PGN, the clocks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkFen, looksLikeFen } from '../modules/fen.js';
import { GameTree, readPgn, ending, StartFen } from '../modules/game-tree.js';
import { Clocks, parseControl, clockText } from '../modules/clock.js';
import { parseInfo, createEngine } from '../modules/engine.js';

test('a FEN the engine refuses is refused with the rule that failed', () => {
  const refused = [
    ['4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1', /Black's king is in check with White to move/],
    ['4k3/8/8/8/PP6/8/PPPPPPPP/4K3 w - - 0 1', /White has 10 pawns/],
    ['4k3/8/8/8/8/8/8/4K3 b - - 0 1 x', /more than six fields/],
    ['4k3/8/8/8/8/8/8 w - - 0 1', /7 ranks/],
    ['4k3/8/8/8/8/8/8/4K2 w - - 0 1', /1st rank has 7 squares/],
    ['4k3/8/8/8/8/8/8/4KX2 w - - 0 1', /"X"/],
    ['4k3/8/8/8/8/8/8/4K3 x - - 0 1', /side to move is "x"/],
    ['4k3/8/8/8/8/8/8/3KK3 w - - 0 1', /White has 2 kings/],
    ['8/8/8/8/8/8/8/4K3 w - - 0 1', /Black has 0 kings/],
    ['P3k3/8/8/8/8/8/8/4K3 w - - 0 1', /pawn stands on a8/],
    ['4k3/8/8/8/8/8/8/4K2p b - - 0 1', /pawn stands on h1/],
    ['rnbqkbnr/pppppppp/8/8/8/N7/NNNNPPPP/RNBQKBNR w - - 0 1', /White has 17 men/],
    ['4k3/8/8/8/8/8/8/4K3 w - e4 0 1', /en passant field/],
    ['4k3/8/8/8/8/8/8/4K3 w - - -5 1', /move counters/],
  ];
  for (const [fen, rule] of refused) {
    const { error } = checkFen(fen);
    assert.match(error || '', rule, fen);
  }
});

test('an accepted FEN comes back as the engine reads it', () => {
  const accepted = [
    [StartFen, StartFen],
    ['4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1', '4k3/8/8/8/8/8/8/4K2R w K - 0 1'],  // rights without their rook go
    ['4k3/8/8/8/8/8/8/4K3 w', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
    ['rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1', 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1'],
    ['4k3/8/8/8/8/8/8/4K3 b - e3 0 1', '4k3/8/8/8/8/8/8/4K3 b - - 0 1'],  // no pawn passed e3
  ];
  for (const [fen, read] of accepted) assert.deepEqual(checkFen(fen), { fen: read });
  assert.ok(looksLikeFen('8/8/8/8/8/8/8 w'));
  assert.ok(!looksLikeFen('1. e4 e5 *'));
  assert.ok(!looksLikeFen('[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]'));
});

const annotated = '[Event "Test"]\n[White "A"]\n[Black "B"]\n\n{Open} 1. e4 {King\'s pawn} e5 2. Nf3 $1 (2. f4 exf4 (2... d5) 3. Nf3) 2... Nc6 3. Bb5 a6 4. O-O *';

test('a PGN keeps its headers, comments, NAGs and variations through the tree and back', () => {
  const { tree, headers, result } = readPgn(annotated);
  assert.equal(headers.White, 'A');
  assert.equal(result, '*');
  const [, e4, e5, nf3] = tree.mainline();
  assert.equal(e4.comment, "King's pawn");
  assert.deepEqual(nf3.nags, ['$1']);
  assert.deepEqual(e5.children.map((c) => c.san), ['Nf3', 'f4']);
  assert.deepEqual(e5.children[1].children.map((c) => c.san), ['exf4', 'd5']);
  const text = tree.pgn({ headers, result });
  assert.match(text, /\{Open\} 1\. e4 \{King's pawn\} 1\.\.\. e5 2\. Nf3 \$1 \(2\. f4 exf4 \(2\.\.\. d5\) 3\. Nf3\)\s2\.\.\. Nc6/);
  for (const line of text.split('\n')) assert.ok(line.length <= 80, line);
  // Written and read again, and kept as JSON and read again: the same game.
  assert.equal(readPgn(text).tree.pgn({ headers, result }), text);
  assert.equal(GameTree.fromJSON(JSON.parse(JSON.stringify(tree.toJSON()))).pgn({ headers, result }), text);
});

test('a comment\'s [%...] commands are never broken across lines, wherever the line ends', () => {
  for (let pad = 1; pad <= 40; ++pad) {
    const tree = new GameTree();
    let node = tree.root;
    for (const [i, san] of ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6'].entries()) {
      node = tree.play(node, san);
      node.comment = `${'w'.repeat(pad)} [%eval -${i}.25] [%clk 0:01:0${i}]`;
    }
    const movetext = tree.pgn({}).split('\n\n')[1];
    assert.equal((movetext.match(/\[%eval -\d\.25\]/g) || []).length, 6, movetext);
    assert.equal((movetext.match(/\[%clk 0:01:0\d\]/g) || []).length, 6, movetext);
    for (const line of movetext.split('\n')) assert.ok(line.length <= 80, line);
  }
});

test('a move from an earlier position starts a variation; the same move is not made twice', () => {
  const tree = new GameTree();
  const e4 = tree.play(tree.root, 'e4');
  const e5 = tree.play(e4, 'e5');
  assert.equal(tree.play(tree.root, { from: 'e2', to: 'e4' }), e4);
  const d4 = tree.play(tree.root, 'd4');
  assert.deepEqual(tree.root.children, [e4, d4]);
  assert.deepEqual(tree.mainline(), [tree.root, e4, e5]);
  assert.equal(tree.play(e5, 'Ke3'), null);
  tree.remove(e4);
  assert.deepEqual(tree.mainline(), [tree.root, d4]);
  assert.equal(tree.find(e5.id), null);
  assert.deepEqual(tree.uciMoves(d4), ['d2d4']);
});

test('a PGN error says what is wrong in a player\'s words', () => {
  assert.throws(() => readPgn('1. e4 e5 2. Ke3 *'), /move 2\. Ke3 is not legal/);
  assert.throws(() => readPgn('1. e4 e5 2. Qx'), /cannot be read at line 1/);
  assert.throws(() => readPgn('[FEN "4k3/8/8/8 w - - 0 1"]\n\n*'), /FEN header: .*4 ranks/);
  const black = readPgn('[FEN "4k3/8/8/8/8/8/8/R3K3 b - - 0 30"]\n\n30... Kd7 31. Ra7+ Kc6 (31... Ke6) *');
  assert.match(black.tree.pgn({}), /\[FEN "4k3\/8\/8\/8\/8\/8\/8\/R3K3 b - - 0 30"\]\n\n30\.\.\. Kd7 31\. Ra7\+ Kc6 \(31\.\.\. Ke6\) \*/);
});

test('each way a game ends on the board is found', () => {
  const cases = [
    ['1. f3 e5 2. g4 Qh4#', '0-1', 'checkmate'],
    ['[FEN "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1"]\n\n1. Qf8#', '1-0', 'checkmate'],
    ['[FEN "7k/8/6Q1/8/8/8/8/K7 w - - 0 1"]\n\n1. Qf7', '1/2-1/2', 'stalemate'],
    ['[FEN "4k3/8/8/8/8/8/4p3/4K3 w - - 0 1"]\n\n1. Kxe2', '1/2-1/2', 'insufficient material'],
    ['[FEN "4k3/8/8/8/8/8/8/R3K3 w - - 99 80"]\n\n80. Ra2', '1/2-1/2', 'fifty-move rule'],
    ['1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8', '1/2-1/2', 'threefold repetition'],
  ];
  for (const [pgn, result, termination] of cases) {
    const { tree } = readPgn(pgn);
    const end = ending(tree, tree.last());
    assert.equal(end?.result, result, pgn);
    assert.equal(end.termination, termination, pgn);
    assert.equal(ending(tree, tree.last().parent), null, pgn);
  }
});

test('each clock is its start less its side\'s time plus its increments; the first move is free', () => {
  const c = new Clocks(parseControl('180+2'));
  c.moved('w', 1000);   // free: the clocks start
  c.moved('b', 4000);   // Black 3 s
  c.moved('w', 4500);   // White 0.5 s
  assert.equal(c.left('w', 5000), 180000 - 500 + 2000);
  assert.equal(c.left('b', 5000), 180000 - 3000 + 2000 - 500);
  assert.equal(c.flagged(5000), null);
  assert.equal(c.flagged(4500 + 179000 - 1), null);
  assert.equal(c.flagged(4500 + 179000), 'b');
  const kept = Clocks.fromJSON(JSON.parse(JSON.stringify(c.toJSON(5000))), 90000);
  assert.equal(kept.left('b', 90000), c.left('b', 5000));  // the time away is nobody's
  assert.equal(kept.left('b', 90500), c.left('b', 5500));
  c.stop(6000);
  assert.equal(c.left('b', 60000), c.left('b', 6000));
  assert.deepEqual(parseControl('move 3000'), { movetime: 3000 });
  assert.equal(parseControl('x'), null);
  assert.deepEqual([clockText(185000), clockText(9950), clockText(-5), clockText(3723000)], ['3:05', '0:09.9', '0:00.0', '1:02:03']);
});

test('an info line is read field by field', () => {
  assert.deepEqual(parseInfo('info depth 3 seldepth 6 multipv 2 score cp -760 upperbound wdl 9 10 981 nodes 531 nps 531000 hashfull 0 time 7 pv h1h7 e8d8'),
    { depth: 3, seldepth: 6, multipv: 2, score: { kind: 'cp', value: -760, bound: 'upperbound' }, wdl: [9, 10, 981], nodes: 531, nps: 531000,
      hashfull: 0, time: 7, pv: ['h1h7', 'e8d8'] });
  assert.deepEqual(parseInfo('info depth 1 score mate -2 pv a1a2'), { depth: 1, score: { kind: 'mate', value: -2 }, pv: ['a1a2'], multipv: 1 });
});

// A stand-in for the engine's worker: what the page posts, and lines posted back at will.
class FakeWorker {
  constructor() { this.posted = []; FakeWorker.last = this; }
  postMessage(line) { this.posted.push(line); }
  say(line) { this.onmessage({ data: { line } }); }
}

test('a lent engine is the borrower\'s alone, after the search it was in, until it comes back', async () => {
  globalThis.Worker = FakeWorker;
  const bests = [];
  const engine = createEngine('worker.js');
  const w = FakeWorker.last;
  engine.search({ setup: ['position startpos'], go: 'go infinite', onBest: (m) => bests.push(m) });
  const first = [], second = [];
  let lentTo = null;
  engine.lend((l) => first.push(l)).then((send) => { lentTo = send; });
  assert.equal(w.posted.at(-1), 'stop');  // the page's search ends first
  await null;
  assert.equal(lentTo, null);
  w.say('bestmove e2e4');
  await null;
  assert.equal(typeof lentTo, 'function');
  assert.deepEqual(bests, []);  // the page left that search: its move is dropped
  engine.send('ucinewgame');
  engine.search({ setup: ['position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1'], go: 'go depth 1', onBest: (m) => bests.push(m) });
  let secondTurn = false;
  engine.lend((l) => second.push(l)).then(() => { secondTurn = true; });
  const before = w.posted.length;
  lentTo('go nodes 10');
  w.say('bestmove d2d4');
  assert.deepEqual(w.posted.slice(before), ['go nodes 10']);  // nothing of the page's meanwhile
  assert.deepEqual(first, ['bestmove d2d4']);
  engine.reclaim();
  await null;
  assert.equal(secondTurn, true);
  w.say('readyok');
  assert.deepEqual(second, ['readyok']);
  assert.deepEqual(w.posted.slice(before + 1), []);
  engine.reclaim();
  assert.deepEqual(w.posted.slice(before + 1), ['ucinewgame']);  // the second lend dropped the search asked before it
  engine.search({ setup: ['position startpos'], go: 'go depth 1', onBest: (m) => bests.push(m) });
  w.say('bestmove g1f3');
  assert.deepEqual(bests, ['g1f3']);
  delete globalThis.Worker;
});
