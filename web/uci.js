#!/usr/bin/env node
// The wasm engine as a UCI engine on standard input and output: node web/uci.js [bench].
// Standard input goes into the engine's input ring byte for byte, so that the engine splits it
// into lines as a native build does; its lines come back through onLine; the process ends
// when the engine does ("quit", or end of input).
'use strict';
const path = require('path');
const { kestrinInput } = require('./kestrin-input.js');

// emscripten 3.1.6 takes Node 18+'s fetch for a browser's and cannot read a file with it.
globalThis.fetch = undefined;

const build = process.env.KESTRIN_WASM_BUILD || path.join(__dirname, '..', 'build-wasm');
const createKestrin = require(path.resolve(build, 'kestrin.js'));

// A reader that has gone (a GUI closed the pipe) ends the engine, as it would a native one.
process.stdout.on('error', () => process.exit(process.exitCode ?? 0));

createKestrin({
  arguments: process.argv.slice(2),
  onLine(text) { process.stdout.write(text + '\n'); },
  printErr(text) { process.stderr.write(text + '\n'); },
  // Node's own exit drops what stdout still has queued for a pipe the reader has not emptied
  // (thousands of lines of a fast burst): exit once the last write has gone out.
  quit(code) {
    process.exitCode = code;
    process.stdout.write('', () => process.exit(code));
  },
}).then((module) => {
  const input = kestrinInput(module);
  process.stdin.on('data', (chunk) => input.write(new Uint8Array(chunk)));
  process.stdin.on('end', () => input.close());
});
