// node web/review.js [--engine PATH] [--nodes N | --depth N | --movetime MS] [--jobs N] FILE
// Every game of FILE (- for standard input) reviewed by native engines in parallel and written
// annotated to standard output in input order; progress on standard error. The exit code: 0
// every game reviewed, 1 some game cut by bad input or left unreviewed by its engine, 2 a bad
// command line or no engine, 130 interrupted (what was written is whole games).
import { createReadStream, statSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { gameTexts, readGame } from './pgn-read.js';
import { reviewGame } from './review.js';
import { NativeEngine, EngineDied } from './engine.js';
import { writeGame } from './annotate.js';
import { tagOf } from './game.js';

// About 0.1 s a position for one thread of the native engine on this kind of machine.
export const DefaultNodes = 300000;
const Tries = 3;  // a game whose engine dies this often is written unreviewed

const usage = 'usage: node web/review.js [--engine PATH] [--nodes N | --depth N | --movetime MS] [--jobs N] FILE';

export function parseArgs(argv) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const options = { engine: path.resolve(here, '..', '..', 'build', 'kestrin'), limit: null, jobs: availableParallelism(), file: null };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    const count = (name) => {
      const v = value();
      if (!/^[1-9]\d*$/.test(v)) throw new Error(`${name} must be a positive whole number, not "${v}"`);
      return Number(v);
    };
    if (a === '--engine') options.engine = value();
    else if (a === '--nodes' || a === '--depth' || a === '--movetime') {
      if (options.limit) throw new Error('give one of --nodes, --depth and --movetime');
      options.limit = { [a.slice(2)]: count(a) };
    } else if (a === '--jobs') options.jobs = count(a);
    else if (a === '-h' || a === '--help') throw new Error(usage);
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else if (options.file !== null) throw new Error('one FILE only');
    else options.file = a;
  }
  if (options.file === null) throw new Error(usage);
  if (!options.limit) options.limit = { nodes: DefaultNodes };
  return options;
}

function where(error) {
  if (error.number === undefined) return error.san;
  return `${error.number}${error.turn === 'w' ? '.' : '...'} ${error.san}`;
}

class Progress {
  constructor(stream, totalBytes) {
    this.stream = stream;
    this.tty = Boolean(stream.isTTY);
    this.totalBytes = totalBytes;
    this.bytes = 0;
    this.games = 0;
    this.positions = 0;
    this.start = Date.now();
    this.last = 0;
  }
  text() {
    const seconds = (Date.now() - this.start) / 1000;
    const rate = seconds > 0 ? this.positions / seconds : 0;
    const share = this.totalBytes ? Math.min(1, this.bytes / this.totalBytes) : null;
    let left = '';
    if (share && share > 0.001 && seconds > 2) {
      const s = Math.max(0, Math.round(seconds / share - seconds));
      left = ` ${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')} left`;
    }
    return { rate, share, left };
  }
  tick(force = false) {
    const now = Date.now();
    if (!force && now - this.last < (this.tty ? 200 : 10000)) return;
    this.last = now;
    const { rate, share, left } = this.text();
    const counts = `${this.games} games, ${this.positions} positions, ${rate.toFixed(1)} positions/s${left}`;
    if (this.tty) {
      const width = 24;
      const filled = share === null ? 0 : Math.round(share * width);
      const bar = share === null ? '' : `[${'#'.repeat(filled)}${'.'.repeat(width - filled)}] ${(100 * share).toFixed(0)}% `;
      this.stream.write(`\r\x1b[K${bar}${counts}`);
    } else this.stream.write(`review: ${counts}\n`);
  }
  message(text) {
    if (this.tty) this.stream.write('\r\x1b[K');
    this.stream.write(text + '\n');
    if (this.tty) this.tick(true);
  }
  done() {
    this.tick(true);
    if (this.tty) this.stream.write('\n');
  }
}

export async function main(argv) {
  let options;
  try {
    options = parseArgs(argv);
  } catch (e) {
    process.stderr.write(`review: ${e.message}\n`);
    return 2;
  }
  let input, totalBytes = null;
  try {
    if (options.file === '-') input = process.stdin;
    else {
      totalBytes = statSync(options.file).size;
      input = createReadStream(options.file);
    }
  } catch (e) {
    process.stderr.write(`review: cannot read ${options.file}: ${e.message}\n`);
    return 2;
  }
  const engines = [];
  for (let i = 0; i < options.jobs; ++i) engines.push(new NativeEngine(options.engine));
  try {
    await Promise.all(engines.map((e) => e.start()));
  } catch (e) {
    process.stderr.write(`review: the engine ${options.engine} does not start: ${e.message}\n`);
    engines.forEach((e) => e.stop());
    return 2;
  }

  const progress = new Progress(process.stderr, totalBytes);
  let stopped = false;
  let failed = 0;
  const onInterrupt = () => {
    stopped = true;
    engines.forEach((e) => e.stop());
  };
  process.on('SIGINT', onInterrupt);
  process.on('SIGTERM', onInterrupt);
  process.stdout.on('error', onInterrupt);  // a reader that went away

  // Written in input order: a finished game waits for those before it.
  const finished = new Map();
  let nextToWrite = 0;
  const flush = () => {
    while (finished.has(nextToWrite) && !stopped) {
      process.stdout.write(finished.get(nextToWrite));
      finished.delete(nextToWrite);
      ++nextToWrite;
    }
  };

  async function reviewOne(engine, index, game) {
    for (let attempt = 1; ; ++attempt) {
      try {
        if (!engine.child) await engine.start();
        await engine.newGame();
        const done = await reviewGame(game, engine, options.limit, {
          isStopped: () => stopped,
          onPosition: () => { ++progress.positions; progress.tick(); },
        });
        if (!done) return null;
        if (done.error) {
          ++failed;
          progress.message(`review: game ${index + 1} (${tagOf(game, 'White') ?? '?'} - ${tagOf(game, 'Black') ?? '?'}): ` +
            `stopped at ${where(done.error)}: ${done.error.reason === 'illegal' ? 'illegal move' : done.error.reason}`);
        }
        return done.pgn;
      } catch (e) {
        if (stopped) return null;
        if (!(e instanceof EngineDied)) throw e;
        progress.message(`review: game ${index + 1}: ${e.message}; ${attempt < Tries ? 'restarting the engine' : 'written unreviewed'}`);
        engine.stop();
        if (attempt >= Tries) {
          ++failed;
          return writeGame(game);
        }
      }
    }
  }

  // A pool of engines; the reading waits while every engine is busy or too much waits to be written.
  const idle = [...engines];
  const running = new Set();
  let wake = null;
  const waitForRoom = () => new Promise((resolve) => { wake = resolve; });
  let index = 0;
  const lines = createInterface({ input, crlfDelay: Infinity });
  try {
    for await (const { text, bytes } of gameTexts(lines)) {
      if (stopped) break;
      while (!stopped && (idle.length === 0 || finished.size > 4 * options.jobs)) await waitForRoom();
      if (stopped) break;
      const engine = idle.pop();
      const i = index++;
      progress.bytes = bytes;
      const job = reviewOne(engine, i, readGame(text)).then((pgn) => {
        running.delete(job);
        idle.push(engine);
        if (pgn !== null) {
          finished.set(i, pgn);
          ++progress.games;
          flush();
        }
        progress.tick();
        if (wake) { const w = wake; wake = null; w(); }
      });
      running.add(job);
    }
    await Promise.all(running);
  } finally {
    lines.close();
    engines.forEach((e) => e.stop());
    process.removeListener('SIGINT', onInterrupt);
    process.removeListener('SIGTERM', onInterrupt);
  }
  progress.bytes = totalBytes ?? progress.bytes;
  if (!stopped) {
    flush();
    progress.done();
  } else progress.message(`review: interrupted after ${nextToWrite} whole games`);
  await new Promise((resolve) => process.stdout.write('', resolve));
  if (stopped) return 130;
  return failed ? 1 : 0;
}
