// The page's side of a review: the engine in the page's worker (engine-worker.js), driven by the
// review module like the native one. How the page mounts it:
//   import { WorkerEngine, reviewPageGame } from './review/worker-engine.js';
//   const engine = new WorkerEngine((line) => worker.postMessage(line));
//   // in worker.onmessage, while a review runs: if (event.data.line) engine.onLine(event.data.line);
//   const done = await reviewPageGame(chess, engine, { nodes: 100000 }, (i, n) => bar(i / n));
//   // done.pgn: the annotated PGN ("Copy PGN"); done.review: for eval-graph.js and the move list
// The page's own search must be idle meanwhile: both read the same lines.
import { goCommand, readSearchLine, searchResult } from './uci-lines.js';
import { gameFromChess } from './game.js';
import { reviewGame } from './review.js';

export class WorkerEngine {
  constructor(send) {
    this.send = send;
    this.waiter = null;
    this.cancelled = false;
  }

  // Each line the worker posts, while the review owns the engine.
  onLine(line) {
    if (this.waiter && this.waiter.onLine(line)) {
      const w = this.waiter;
      this.waiter = null;
      w.resolve();
    }
  }

  exchange(lines, onLine) {
    return new Promise((resolve) => {
      this.waiter = { onLine, resolve };
      for (const l of lines) this.send(l);
    });
  }

  async prepare() {
    await this.exchange(['setoption name UCI_ShowWDL value true', 'ucinewgame', 'isready'], (l) => l === 'readyok');
  }

  async analyse(fen, limit) {
    const state = {};
    await this.exchange([`position fen ${fen}`, goCommand(limit)], (l) => readSearchLine(state, l));
    const result = searchResult(state);
    if (!result) throw new Error(`the engine gave no score for ${fen}`);
    return result;
  }

  // Ends the review at the next position (the search under way finishes first).
  cancel() {
    this.cancelled = true;
  }
}

// The review of the page's chess.js game; onProgress(done, count) after each position. Null
// when cancelled.
export async function reviewPageGame(chess, engine, limit, onProgress) {
  engine.cancelled = false;
  await engine.prepare();
  return reviewGame(gameFromChess(chess), engine, limit, {
    onPosition: onProgress,
    isStopped: () => engine.cancelled,
  });
}
