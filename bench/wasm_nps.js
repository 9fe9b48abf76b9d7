#!/usr/bin/env node
// The wasm engine's speed beside the native build's: the bench (one thread) and a timed search at
// 1 and 4 threads, in the native binary, under Node (web/kestrin-node) and in headless Chromium
// (the page's engine worker, through puppeteer-core). Rounds run the three in turn so that a change
// in the machine's load falls on all of them; medians are printed.
//   node bench/wasm_nps.js [--rounds N] [--movetime MS] [--native build/kestrin]
// Needs `make wasm` and `npm ci` in web/.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');

const root = path.join(__dirname, '..');
const web = path.join(root, 'web');
const { start } = require(path.join(web, 'serve.js'));
const { launchChromium } = require(path.join(web, 'test', 'chromium.js'));

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const rounds = Number(option('--rounds', 3));
const movetime = Number(option('--movetime', 3000));
const native = option('--native', path.join(root, 'build', 'kestrin'));
const signature = fs.readFileSync(path.join(__dirname, 'signature'), 'utf8').trim();

// Middlegame positions for the timed searches (the start position is mostly table hits at 4 threads).
const positions = [
  'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8',
  'r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 12',
  '2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11',
];

// An engine as a line channel: send(line), and next(test) resolving with the first line that
// passes test (earlier lines are dropped).
function channel(post) {
  const queue = [];
  let waiting = null;
  const drain = () => {
    while (waiting && queue.length) {
      const line = queue.shift();
      if (waiting.test(line)) {
        const { resolve } = waiting;
        waiting = null;
        resolve(line);
      }
    }
  };
  return {
    send: post,
    take(line) { queue.push(line); drain(); },
    next(test) { return new Promise((resolve) => { waiting = { test, resolve }; drain(); }); },
  };
}

function processEngine(command, argv) {
  const child = spawn(command, argv, { stdio: ['pipe', 'pipe', 'inherit'] });
  const engine = channel((line) => child.stdin.write(line + '\n'));
  let rest = '';
  child.stdout.on('data', (data) => {
    const lines = (rest + data).split('\n');
    rest = lines.pop();
    for (const line of lines) engine.take(line);
  });
  engine.close = () => { child.stdin.end(); return new Promise((resolve) => child.on('exit', resolve)); };
  return engine;
}

async function browserEngine(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.engine === 'ready', { timeout: 60000 });
  let engine = null;
  await page.exposeFunction('benchLine', (line) => engine.take(line));
  // A worker of its own beside the page's, which stays idle.
  await page.evaluate(() => {
    self.benchWorker = new Worker('engine-worker.js');
    self.benchWorker.onmessage = (event) => { if (event.data.line !== undefined) self.benchLine(event.data.line); };
  });
  engine = channel((line) => page.evaluate((text) => self.benchWorker.postMessage(text), line));
  engine.close = () => page.close();
  return engine;
}

async function bench(engine) {
  await engine.send('bench');
  const line = await engine.next((l) => / nodes \d+ nps$/.test(l));
  const [nodes, , nps] = line.split(' ');
  if (nodes !== signature) throw new Error(`bench counted ${nodes} nodes, signature ${signature}`);
  return Number(nps);
}

async function timed(engine, threads) {
  await engine.send(`setoption name Threads value ${threads}`);
  let nodes = 0;
  let ms = 0;
  for (const fen of positions) {
    await engine.send('ucinewgame');
    await engine.send(`position fen ${fen}`);
    await engine.send('isready');
    await engine.next((l) => l === 'readyok');
    await engine.send(`go movetime ${movetime}`);
    let last = null;
    for (;;) {
      const line = await engine.next((l) => l.startsWith('bestmove') || / nps \d+/.test(l));
      if (line.startsWith('bestmove')) break;
      last = line;
    }
    const words = last.split(' ');
    nodes += Number(words[words.indexOf('nodes') + 1]);
    ms += Number(words[words.indexOf('time') + 1]);
  }
  return (nodes * 1000) / ms;
}

async function measure(engine, results, name) {
  await engine.send('uci');
  await engine.next((l) => l === 'uciok');
  for (const [key, run] of [['bench', () => bench(engine)], ['1 thread', () => timed(engine, 1)],
    ['4 threads', () => timed(engine, 4)]]) {
    const value = await run();
    (results[name][key] ||= []).push(value);
    console.error(`${name}, ${key}: ${(value / 1e6).toFixed(2)} M nps`);
  }
  await engine.close();
}

async function main() {
  const server = await start(0);
  const { browser, close } = await launchChromium();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const results = { native: {}, node: {}, chromium: {} };
  try {
    for (let round = 0; round < rounds; round++) {
      await measure(processEngine(native, []), results, 'native');
      await measure(processEngine(path.join(web, 'kestrin-node'), []), results, 'node');
      await measure(await browserEngine(browser, url), results, 'chromium');
    }
  } finally {
    await close();
    server.close();
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`medians of ${rounds} rounds, M nps (share of native)`);
  console.log('| engine | bench (1 thread) | search, 1 thread | search, 4 threads |');
  console.log('|---|---|---|---|');
  for (const name of Object.keys(results)) {
    const cells = ['bench', '1 thread', '4 threads'].map((key) => {
      const value = median(results[name][key]);
      const share = value / median(results.native[key]);
      return `${(value / 1e6).toFixed(2)}` + (name === 'native' ? '' : ` (${Math.round(share * 100)}%)`);
    });
    console.log(`| ${name} | ${cells.join(' | ')} |`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
