// The wasm engine under Node through web/uci.js: the bench's node total is the native
// signature, input reaches it during a search and in bulk past the ring's size, threads and
// the table of its fixed memory work, end of input ends it, and its line ends are the native
// build's.
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..', '..');
const runner = path.join(root, 'web', 'uci.js');

// The engine as a child: lines are collected, waitFor resolves on the first new line matching.
function start(args = []) {
  const child = spawn(process.execPath, ['--no-experimental-fetch', runner, ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  const engine = { child, lines: [], waiters: [], seen: 0 };
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const parts = (rest + chunk).split('\n');
    rest = parts.pop();
    for (const line of parts) {
      engine.lines.push(line);
      engine.waiters = engine.waiters.filter((w) => !(w.test(line) && (w.resolve(line), true)));
    }
  });
  // 'close', not 'exit': every line the engine wrote has been read by then.
  engine.exited = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  engine.send = (line) => child.stdin.write(line + '\n');
  engine.waitFor = (test) => new Promise((resolve, reject) => {
    engine.waiters.push({ test, resolve });
    engine.exited.then(() => reject(new Error('engine ended before a line matched ' + test)));
  });
  return engine;
}

async function bench() {
  const e = start(['bench']);
  e.child.stdin.end();
  assert.strictEqual(await e.exited, 0);
  const last = e.lines[e.lines.length - 1];
  const signature = fs.readFileSync(path.join(root, 'bench', 'signature'), 'utf8').trim();
  assert.strictEqual(last.split(' ')[0], signature, 'bench: ' + last);
  console.log('bench: ' + last);
}

async function options() {
  const e = start();
  e.send('uci');
  await e.waitFor((l) => l === 'uciok');
  assert.ok(e.lines.includes('option name Hash type spin default 32 min 1 max 256'));
  const threads = os.cpus().length < 256 ? os.cpus().length : 256;
  assert.ok(e.lines.includes(`option name Threads type spin default 1 min 1 max ${threads}`));
  // The largest table fits the fixed memory beside the threads' caches: 2^23 entries.
  e.send('setoption name Threads value ' + threads);
  e.send('setoption name Hash value 256');
  e.send('trans');
  const size = await e.waitFor((l) => l.startsWith('sizeMB'));
  assert.match(size, /^sizeMB\.* +192$/);
  e.send('position startpos moves e2e4');
  e.send('go depth 9');
  await e.waitFor((l) => l.startsWith('bestmove '));
  e.send('quit');
  assert.strictEqual(await e.exited, 0);
}

async function inputDuringSearch() {
  const e = start();
  e.send('go infinite');
  e.send('isready');
  await e.waitFor((l) => l === 'readyok');
  assert.ok(!e.lines.some((l) => l.startsWith('bestmove')), 'the search went on after isready');
  e.send('stop');
  await e.waitFor((l) => l.startsWith('bestmove '));
  e.child.stdin.end();
  assert.strictEqual(await e.exited, 0);
}

async function bulkInput() {
  // Over 1 MiB of lines: more than the ring holds at once. Their answers are left unread for a
  // while, so that the runner still holds many of them when the engine ends: they must all
  // come out before it exits.
  const e = start();
  const count = 150000;
  e.child.stdout.pause();
  e.child.stdin.end('isready\n'.repeat(count));
  await new Promise((resolve) => setTimeout(resolve, 3000));
  e.child.stdout.resume();
  assert.strictEqual(await e.exited, 0);
  assert.strictEqual(e.lines.filter((l) => l === 'readyok').length, count);
}

async function lineEnds() {
  // LF and CR LF end a line; a lone CR is a byte of its line, as in the native build, so the
  // middle line is one unknown word. The bytes come in pieces that part a CR from its LF.
  const e = start();
  for (const piece of ['isready\r', '\nisready\risready\n', 'isready\n']) {
    e.child.stdin.write(piece);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  e.child.stdin.end();
  assert.strictEqual(await e.exited, 0);
  assert.deepStrictEqual(e.lines.filter((l) => l !== '' && !l.startsWith('Kestrin')),
    ['readyok', 'info string unknown command: isready\risready', 'readyok']);
}

(async () => {
  for (const test of [bench, options, inputDuringSearch, bulkInput, lineEnds]) {
    await test();
    console.log('passed: ' + test.name);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
