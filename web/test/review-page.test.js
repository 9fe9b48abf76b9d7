// The review's page-side pieces without a browser: the evaluation graph's SVG, and the review
// through WorkerEngine (the page's worker driver) fed by a native engine, which must annotate
// a game as the command line does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { createInterface } = require('node:readline');
const path = require('node:path');

const web = path.resolve(__dirname, '..');
const engine = process.env.KESTRIN_ENGINE || path.resolve(web, '..', 'build', 'kestrin');
const load = (name) => import(path.join(web, 'review', name));

// Positions of a made-up game: White's expected score per ply, the side to move's WDL.
function positionsOf(whiteShares) {
  return whiteShares.map((s, i) => {
    const turn = i % 2 === 0 ? 'w' : 'b';
    const own = turn === 'w' ? s : 1 - s;
    return { turn, legal: 20, best: 'a2a3', score: { cp: Math.round((own - 0.5) * 400) }, wdl: [Math.round(own * 1000), 0, 1000 - Math.round(own * 1000)] };
  });
}

test('the graph draws every ply and marks the judged moves where they were played', async () => {
  const { judgeGame } = await load('judgement.js');
  const { renderEvalGraph } = await load('eval-graph.js');
  const shares = [0.5, 0.52, 0.5, 0.2, 0.2, 0.21, 0.6, 0.6, 0.6];  // White blunders into ply 3, Black into 6
  const positions = positionsOf(shares);
  const moves = shares.slice(1).map(() => ({ uci: 'h2h3' }));
  const review = judgeGame(positions, moves);
  const svg = renderEvalGraph(review, { width: 800, height: 100, sans: moves.map(() => 'h3') });
  assert.match(svg, /^<svg id="eval-graph" /);
  const points = svg.match(/<polyline class="eval-line" points="([^"]*)"/)[1].split(' ');
  assert.equal(points.length, shares.length);
  assert.deepEqual(points[0].split(',').map(Number), [0, 50]);
  assert.equal(Number(points.at(-1).split(',')[0]), 800);
  const marks = [...svg.matchAll(/class="eval-mark (\w+)" data-ply="(\d+)"/g)].map((m) => [m[1], Number(m[2])]);
  assert.deepEqual(marks, [['blunder', 3], ['blunder', 6]]);
});

test('the worker driver reviews the page\'s chess.js game as the command line reviews its PGN', async () => {
  const { WorkerEngine, reviewPageGame } = await load('worker-engine.js');
  const { readGame } = await load('pgn-read.js');
  const { reviewGame } = await load('review.js');
  const { NativeEngine } = await load('engine.js');
  const { Chess } = await import(path.join(web, 'node_modules', 'chess.js', 'dist', 'esm', 'chess.js'));
  const pgn = '[Event "page"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 *\n';

  // The worker: a native engine whose lines come back as the page's worker posts them.
  const child = spawn(engine, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const worker = new WorkerEngine((line) => child.stdin.write(line + '\n'));
  createInterface({ input: child.stdout }).on('line', (line) => worker.onLine(line));
  worker.send('setoption name Hash value 16');
  const chess = new Chess();
  chess.loadPgn(pgn);
  const seen = [];
  const page = await reviewPageGame(chess, worker, { nodes: 20000 }, (done, count) => seen.push([done, count]));
  child.stdin.end('quit\n');

  const native = new NativeEngine(engine);
  await native.start();
  await native.newGame();
  const cli = await reviewGame(readGame(pgn), native, { nodes: 20000 });
  native.stop();
  const movetext = (text) => text.slice(text.indexOf('\n\n'));
  assert.equal(movetext(page.pgn), movetext(cli.pgn));
  assert.deepEqual(seen.at(-1), [11, 11]);
  assert.equal(seen.length, 11);
});
