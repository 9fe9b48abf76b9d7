#!/usr/bin/env node
// The review tool's speed: positions a second of web/review.js at --jobs 1 beside the engine's
// own rate over the same positions (positions over the sum of the times its searches report),
// and at --jobs J (over the same games four times) beside --jobs 1. The games: GAMES quick self-play games of the engine from
// bench/openings.epd (2000 nodes a move, at most 120 plies), written as SAN PGN by chess.js.
//   node bench/review_speed.js [ENGINE] [NODES] [GAMES] [JOBS]
//   ENGINE: build/kestrin, NODES: the tool's default, GAMES: 24, JOBS: 8
'use strict';
const { spawn } = require('node:child_process');
const { createInterface } = require('node:readline');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const engine = path.resolve(process.argv[2] || path.join(root, 'build', 'kestrin'));
const games = Number(process.argv[4] || 24);
const jobs = Number(process.argv[5] || 8);

// An engine process and one request at a time: the lines up to and with the one that ends it.
function driver() {
  const child = spawn(engine, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  let lines = [];
  let waiting = null;
  createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push(line);
    if (waiting && waiting.until(line)) {
      const w = waiting;
      waiting = null;
      const got = lines;
      lines = [];
      w.resolve(got);
    }
  });
  return {
    ask(commands, until) {
      lines = [];
      return new Promise((resolve) => {
        waiting = { until, resolve };
        child.stdin.write(commands.map((l) => l + '\n').join(''));
      });
    },
    quit() { child.stdin.end('quit\n'); },
  };
}

function run(args) {
  return new Promise((resolve) => {
    const begun = process.hrtime.bigint();
    const child = spawn(process.execPath, [path.join(root, 'web', 'review.js'), '--engine', engine, ...args],
      { stdio: ['ignore', 'ignore', 'ignore'] });
    child.on('exit', (code) => resolve({ code, seconds: Number(process.hrtime.bigint() - begun) / 1e9 }));
  });
}

async function main() {
  const { Chess } = await import(path.join(root, 'web', 'node_modules', 'chess.js', 'dist', 'esm', 'chess.js'));
  const { DefaultNodes } = await import(path.join(root, 'web', 'review', 'cli.js'));
  const nodes = Number(process.argv[3] || DefaultNodes);
  const openings = fs.readFileSync(path.join(root, 'bench', 'openings.epd'), 'utf8').trim().split('\n');
  const e = driver();
  await e.ask(['uci', 'setoption name Threads value 1', 'isready'], (l) => l === 'readyok');
  let pgn = '';
  const perGame = [];
  for (let g = 0; g < games; ++g) {
    const start = openings[g % openings.length].split(' ').slice(0, 4).join(' ') + ' 0 1';
    const chess = new Chess(start);
    while (!chess.isGameOver() && chess.history().length < 120) {
      const got = await e.ask([`position fen ${chess.fen()}`, 'go nodes 2000'], (l) => l.startsWith('bestmove'));
      const u = got.at(-1).split(' ')[1];
      chess.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] });
    }
    const fens = [start];
    const replay = new Chess(start);
    for (const san of chess.history()) fens.push((replay.move(san), replay.fen()));
    perGame.push(fens);
    chess.header('Event', `speed ${g + 1}`, 'SetUp', '1', 'FEN', start);
    pgn += chess.pgn() + '\n\n';
  }
  // The engine's own rate: the same positions, a new game before each game's, as the tool asks.
  let engineMs = 0, positions = 0;
  await e.ask(['setoption name UCI_ShowWDL value true', 'setoption name Hash value 16', 'isready'], (l) => l === 'readyok');
  for (const fens of perGame) {
    await e.ask(['ucinewgame', 'isready'], (l) => l === 'readyok');
    for (const fen of fens) {
      const got = await e.ask([`position fen ${fen}`, `go nodes ${nodes}`], (l) => l.startsWith('bestmove'));
      const last = got.filter((l) => l.includes(' time ')).at(-1);
      engineMs += last ? Number(last.match(/ time (\d+)/)[1]) : 0;
      ++positions;
    }
  }
  e.quit();
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'review-speed-')), 'games.pgn');
  fs.writeFileSync(file, pgn);
  // Several jobs get the games four times over, so that the last round's idle engines weigh
  // little in the rate.
  const manyFile = file.replace(/games\.pgn$/, 'games4.pgn');
  fs.writeFileSync(manyFile, pgn.repeat(4));
  const one = await run(['--nodes', String(nodes), '--jobs', '1', file]);
  const many = await run(['--nodes', String(nodes), '--jobs', String(jobs), manyFile]);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  const engineRate = positions / (engineMs / 1000);
  const oneRate = positions / one.seconds;
  const manyRate = (4 * positions) / many.seconds;
  console.log(`${games} games, ${positions} positions, ${nodes} nodes a position, ${os.cpus().length} cores`);
  console.log(`engine alone (its reported search time): ${engineRate.toFixed(1)} positions/s`);
  console.log(`review --jobs 1: ${oneRate.toFixed(1)} positions/s (${(100 * oneRate / engineRate).toFixed(1)}% of the engine's), exit ${one.code}`);
  console.log(`review --jobs ${jobs}: ${manyRate.toFixed(1)} positions/s (${(manyRate / oneRate).toFixed(2)}x --jobs 1), exit ${many.code}`);
}
main();
