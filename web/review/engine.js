// The native engine as a child process speaking UCI: one search at a time, one thread, the
// WDL figures on. A dead engine, or one silent past timeoutMs (a search's own limit added),
// rejects the search it was on; start() again brings up a fresh one.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { goCommand, readSearchLine, searchResult } from './uci-lines.js';

export class EngineDied extends Error {}

export class NativeEngine {
  constructor(path, { hash = 16, timeoutMs = 120000 } = {}) {
    this.path = path;
    this.hash = hash;
    this.timeoutMs = timeoutMs;
    this.child = null;
    this.waiter = null;  // { onLine(line) -> done?, reject }
  }

  async start() {
    this.stop();
    const child = spawn(this.path, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    this.child = child;
    const dead = (why) => {
      if (this.child !== child) return;
      this.child = null;
      const w = this.waiter;
      this.waiter = null;
      if (w) w.reject(new EngineDied(why));
    };
    child.on('error', (e) => dead(`cannot run ${this.path}: ${e.message}`));
    child.on('exit', (code, signal) => dead(`engine exited (${signal || code})`));
    child.stdin.on('error', () => {});
    createInterface({ input: child.stdout }).on('line', (line) => {
      if (this.child === child && this.waiter && this.waiter.onLine(line)) {
        const w = this.waiter;
        this.waiter = null;
        w.resolve();
      }
    });
    await this.exchange(['uci'], (line) => line === 'uciok');
    await this.exchange(['setoption name Threads value 1', `setoption name Hash value ${this.hash}`,
      'setoption name UCI_ShowWDL value true', 'isready'], (line) => line === 'readyok');
  }

  exchange(lines, onLine, allowedMs = 0) {
    return new Promise((resolve, reject) => {
      if (!this.child) return reject(new EngineDied('engine not running'));
      const child = this.child;
      const timer = setTimeout(() => child.kill('SIGKILL'), this.timeoutMs + allowedMs);
      this.waiter = {
        onLine,
        resolve: () => { clearTimeout(timer); resolve(); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      };
      this.child.stdin.write(lines.map((l) => l + '\n').join(''));
    });
  }

  // A new game: the hash and the histories cleared, so a game's figures do not depend on what
  // this engine searched before it.
  async newGame() {
    await this.exchange(['ucinewgame', 'isready'], (line) => line === 'readyok');
  }

  async analyse(fen, limit) {
    const state = {};
    // A depth has no time of its own: an hour before the engine counts as hung.
    const allowed = limit.movetime ? limit.movetime : limit.depth ? 3600000 : 0;
    await this.exchange([`position fen ${fen}`, goCommand(limit)], (line) => readSearchLine(state, line), allowed);
    const result = searchResult(state);
    if (!result) throw new EngineDied(`no score for ${fen}`);
    return result;
  }

  stop() {
    if (!this.child) return;
    const child = this.child;
    this.child = null;
    const w = this.waiter;
    this.waiter = null;
    if (w) w.reject(new EngineDied('engine stopped'));
    child.stdin.end('quit\n');
    setTimeout(() => child.kill('SIGKILL'), 1000).unref();
  }
}
