// The game review: the module's judgement on a fixture with one planted blunder, the annotated
// PGN read back by chess.js, what the game had kept, the command line's order, bad input,
// engine deaths and interruption. The native engine at a small node count, one thread.
//   KESTRIN_ENGINE=build/kestrin node --test web/test/review.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const web = path.resolve(__dirname, '..');
const engine = process.env.KESTRIN_ENGINE || path.resolve(web, '..', 'build', 'kestrin');
const cli = path.join(web, 'review.js');
const Nodes = '20000';

const load = (name) => import(path.join(web, 'review', name));

// A quiet Queen's Gambit in which White's queen walks onto a square the e6 pawn takes.
const Blunder = `[Event "planted"]
[White "w"]
[Black "b"]
[Result "*"]

1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Qc2 c5 8. Qf5 exf5 *
`;

// What an annotator left: a game comment, NAGs, a variation with its own comment, a clock.
const Annotated = `[Event "kept"]
[Result "1-0"]

{A short one} 1. e4 $1 {the king's pawn} 1... e5 (1... c5 {Sicilian} 2. Nf3 $14) 2. Nf3 {[%clk 0:01:00] [%eval 9.99] developing} 2... Nc6 3. Bb5 a6 1-0
`;

const Games = [
  '[Event "g1"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *\n',
  '[Event "g2"]\n[Result "*"]\n\n1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 4. Qc2 O-O 5. a3 Bxc3+ 6. Qxc3 *\n',
  '[Event "g3"]\n[Result "*"]\n\n1. c4 e5 2. Nc3 Nf6 3. g3 d5 4. cxd5 Nxd5 5. Bg2 *\n',
  '[Event "g4"]\n[Result "*"]\n\n1. e4 c6 2. d4 d5 3. e5 Bf5 4. Nf3 e6 5. Be2 *\n',
  '[Event "g5"]\n[SetUp "1"]\n[FEN "8/8/4k3/8/2b5/8/3K4/8 w - - 0 60"]\n[Result "1/2-1/2"]\n\n60. Ke3 Bd5 61. Kd4 Kd6 1/2-1/2\n',
  '[Event "g6"]\n[Result "*"]\n\n1. Nf3 d5 2. g3 Nf6 3. Bg2 e6 4. O-O Be7 5. d3 *\n',
];

function review(args, input) {
  const run = spawnSync(process.execPath, [cli, '--engine', engine, '--nodes', Nodes, ...args, '-'], { input, encoding: 'utf8' });
  return { out: run.stdout, err: run.stderr, code: run.status };
}

function moveCount(pgn) {
  const { Chess } = require(path.join(web, 'node_modules', 'chess.js', 'dist', 'cjs', 'chess.js'));
  const chess = new Chess();
  chess.loadPgn(pgn);
  return { chess, moves: chess.history().length };
}

// The games of an output, each its own text.
const split = (out) => out.split(/\n\n(?=\[Event )/).map((g) => g.trim()).filter(Boolean);

async function reviewText(text) {
  const { readGame } = await load('pgn-read.js');
  const { reviewGame } = await load('review.js');
  const { NativeEngine } = await load('engine.js');
  const e = new NativeEngine(engine);
  await e.start();
  try {
    await e.newGame();
    return await reviewGame(readGame(text), e, { nodes: Number(Nodes) });
  } finally {
    e.stop();
  }
}

test('the planted blunder alone is marked ?? with the better move', async () => {
  const r = await reviewText(Blunder);
  const judged = r.review.moves.map((m, i) => [i, m.judgement]).filter(([, j]) => j === 'blunder');
  assert.deepEqual(judged, [[14, 'blunder']]);  // ply 14: 8. Qf5
  const queen = r.game.moves[14];
  assert.equal(queen.san, 'Qf5');
  assert.deepEqual(queen.nags.slice(0, 1), [4]);
  const better = queen.comment.match(/^Blunder\. (\S+) was best: 8\. \1\b/);
  assert.ok(better, queen.comment);
  assert.notEqual(better[1], 'Qf5');
  assert.match(r.pgn, /8\. Qf5\?\? \{\[%eval -?\d+\.\d\d\] Blunder\./);
  assert.equal((r.pgn.match(/\?\?/g) || []).length, 1);
  // White threw the game away in one move: its accuracy is below Black's, its loss above.
  assert.ok(r.review.sides.w.accuracy < r.review.sides.b.accuracy);
  assert.ok(r.review.sides.w.acpl > r.review.sides.b.acpl);
});

test('every move has an [%eval] that chess.js reads back, and the annotator\'s work is kept', async () => {
  for (const text of [Blunder, Annotated]) {
    const r = await reviewText(text);
    const { chess, moves } = moveCount(r.pgn);
    assert.equal(moves, r.game.moves.length);
    const comments = new Map(chess.getComments().map((c) => [c.fen, c.comment]));
    const replay = new (chess.constructor)();
    for (const san of chess.history()) {
      replay.move(san);
      assert.match(comments.get(replay.fen()) || '', /^\[%eval (-?\d+\.\d\d|#-?\d+)\]/, san);
    }
  }
  const r = await reviewText(Annotated);
  const { readGame } = await load('pgn-read.js');
  const again = readGame(r.pgn);
  assert.equal(again.comment, 'A short one');
  assert.deepEqual(again.moves[0].nags, [1]);
  assert.equal(again.moves[0].comment, "the king's pawn");
  assert.deepEqual(again.moves[1].variations.map((v) => v.map((m) => m.san)), [['c5', 'Nf3']]);
  assert.equal(again.moves[1].variations[0][0].comment, 'Sicilian');
  assert.deepEqual(again.moves[1].variations[0][1].nags, [14]);
  assert.deepEqual(again.moves[2].commands.filter(([n]) => n === 'clk'), [['clk', '0:01:00']]);
  assert.equal(again.moves[2].commands.filter(([n]) => n === 'eval').length, 1);
  assert.notDeepEqual(again.moves[2].commands.find(([n]) => n === 'eval'), ['eval', '9.99']);
  assert.equal(again.result, '1-0');
  for (const name of ['WhiteAccuracy', 'BlackAccuracy', 'WhiteACPL', 'BlackACPL'])
    assert.ok(again.tags.some(([n, v]) => n === name && Number.isFinite(Number(v))), name);
});

test('the same annotated games with one job and with four', () => {
  const input = Games.join('\n');
  const one = review(['--jobs', '1'], input);
  const four = review(['--jobs', '4'], input);
  assert.equal(one.code, 0, one.err);
  assert.equal(four.code, 0, four.err);
  assert.equal(split(one.out).length, Games.length);
  assert.equal(four.out, one.out);
  // The drawn ending is a known draw at every move: an even [%eval] and no judgement.
  const ending = split(one.out)[4];
  assert.equal((ending.match(/\[%eval 0\.00\]/g) || []).length, 4);
  assert.doesNotMatch(ending, /\?/);
});

test('an illegal move cuts its game with a comment, the others are whole, the exit says so', () => {
  const bad = '[Event "bad"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 Ke7 4. Qxh7 Nf6 *\n';
  const garbled = '[Event "garbled"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 %%%% Nc6 *\n';
  const r = review(['--jobs', '2'], [Games[0], bad, Games[2], garbled, Games[3]].join('\n'));
  assert.equal(r.code, 1);
  const games = split(r.out);
  assert.equal(games.length, 5);
  assert.match(games[1].replace(/\s+/g, ' '), /3\.\.\. Ke7\S* \{\[%eval [^}]*Review stopped: 4\. Qxh7 is not a legal move here\.\} \*$/);
  assert.equal(moveCount(games[1]).moves, 6);
  assert.match(games[3].replace(/\s+/g, ' '), /Review stopped: [^}]*unreadable/);
  assert.equal(moveCount(games[3]).moves, 3);
  for (const i of [0, 2, 4]) assert.equal((games[i].match(/\[%eval /g) || []).length, moveCount(games[i]).moves);
  assert.match(r.err, /game 2 .*4\. Qxh7: illegal move/);
  assert.match(r.err, /game 4 .*unreadable/);
});

test('an engine that dies is restarted and its game reviewed as if it had not', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-'));
  // The first engine started dies at its fifth search; those after it live.
  const wrapper = path.join(dir, 'dying');
  fs.writeFileSync(wrapper, `#!/bin/sh
if mkdir "${dir}/died" 2>/dev/null; then
  n=0
  while IFS= read -r line; do
    case "$line" in go*) n=$((n + 1)); [ $n -ge 5 ] && exit 9;; esac
    printf '%s\\n' "$line"
  done | "${engine}"
else
  exec "${engine}"
fi
`, { mode: 0o755 });
  const input = Games.slice(0, 2).join('\n');
  const normal = review(['--jobs', '1'], input);
  const run = spawnSync(process.execPath, [cli, '--engine', wrapper, '--nodes', Nodes, '--jobs', '1', '-'], { input, encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stderr, /game 1: .*restarting the engine/);
  assert.equal(run.stdout, normal.out);
});

test('interrupted, it writes whole games only and says so in its exit code', async () => {
  const input = Array.from({ length: 30 }, (_, i) => Games[i % 4].replace(/g\d/, `n${i}`)).join('\n');
  const child = spawn(process.execPath, [cli, '--engine', engine, '--nodes', '200000', '--jobs', '2', '-']);
  child.stdin.end(input);
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
    if (out.includes('[Event "n1"]')) child.kill('SIGINT');
  });
  const code = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(code, 130);
  const games = split(out);
  assert.ok(games.length >= 2 && games.length < 30, String(games.length));
  for (const g of games) assert.match(g, /\*$/);
  assert.ok(out.endsWith('*\n\n'));
});

test('a bad command line is refused with a usage message', () => {
  for (const args of [['--nodes', '0', 'x'], ['--depth'], ['--nodes', '10', '--depth', '3', 'x'], ['--bogus', 'x'], []]) {
    const run = spawnSync(process.execPath, [cli, ...args], { encoding: 'utf8' });
    assert.equal(run.status, 2, args.join(' '));
    assert.match(run.stderr, /^review: /);
  }
  const missing = spawnSync(process.execPath, [cli, '--engine', engine, '/nonexistent/games.pgn'], { encoding: 'utf8' });
  assert.equal(missing.status, 2);
});
