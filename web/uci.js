#!/usr/bin/env node
// The wasm engine as a UCI engine on standard input and output: node web/uci.js [bench].
// Lines of stdin go into the engine's input ring, its lines come back through onLine; the
// process ends when the engine does ("quit", or end of input).
'use strict';
const path = require('path');
const readline = require('readline');
const { kestrinInput } = require('./kestrin-input.js');

// emscripten 3.1.6 takes Node 18+'s fetch for a browser's and cannot read a file with it.
globalThis.fetch = undefined;

const build = process.env.KESTRIN_WASM_BUILD || path.join(__dirname, '..', 'build-wasm');
const createKestrin = require(path.resolve(build, 'kestrin.js'));

createKestrin({
  arguments: process.argv.slice(2),
  onLine(text) { process.stdout.write(text + '\n'); },
  printErr(text) { process.stderr.write(text + '\n'); },
  onExit(code) { process.exitCode = code; },
}).then((module) => {
  const input = kestrinInput(module);
  const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity, terminal: false });
  lines.on('line', (line) => input.send(line));
  lines.on('close', () => input.close());
});
