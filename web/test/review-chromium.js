// The review's page pieces in headless Chromium with the wasm engine in its worker: a 40-move
// game reviewed through WorkerEngine, its graph mounted, the judged moves marked, a click on a
// mark naming its ply, the annotated PGN holding an [%eval] after every move; a screenshot to
// web/screenshots/review-graph.png. The page itself mounts the same modules (their first
// comments); this runs them on a blank page of the same server, which has the page's isolation.
//   node web/test/review-chromium.js   (after make wasm and npm ci in web/)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('../serve.js');
const { launchChromium } = require('./chromium.js');

const Game = `[Event "review in the browser"]
[Result "*"]

1. Nc3 Nc6 2. Nf3 Nf6 3. d4 d5 4. Bf4 Bf5 5. e3 e6 6. Bd3 Bd6 7. Bxf5 Bxf4 8. Bxe6 Bxe3
9. Bxd5 Bd2+ 10. Kxd2 Qe7 11. Bxc6+ bxc6 12. Re1 Ne4+ 13. Rxe4 Qxe4 14. Nxe4 Rb8
15. Kc3 O-O 16. Ne5 f5 17. Nc5 Rfe8 18. Qf3 g6 19. Qxc6 Re7 20. Re1 a5 21. Qd5+ Kg7
22. Ne6+ Kh8 23. Ng5 Kg7 24. Qxa5 c6 25. Ne6+ Kg8 26. Nxc6 Rc8 27. Qb5 Ra7 28. a4 Re7
29. Kb3 Rd7 30. c4 Re8 31. a5 h6 32. a6 h5 33. a7 h4 34. c5 h3 35. Ne5 Rde7 36. Qa4 Rxe6
37. Kb4 Kg7 38. Qd7+ R6e7 39. Qc6 Kh7 40. Kc4 Kg7 *
`;

async function main() {
  const server = await start(0);
  const { browser, close } = await launchChromium();
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setViewport({ width: 700, height: 220 });
    await page.goto(`http://127.0.0.1:${server.address().port}/review/`);
    const result = await page.evaluate(async (pgn) => {
      const { WorkerEngine, reviewPageGame } = await import('/review/worker-engine.js');
      const { mountEvalGraph } = await import('/review/eval-graph.js');
      const { Chess } = await import('/node_modules/chess.js/dist/esm/chess.js');
      document.body.innerHTML = '<div id="under-board" style="width:640px"></div>';
      document.body.style.cssText = 'margin:10px;background:#222';
      const worker = new Worker('/engine-worker.js');
      const engine = new WorkerEngine((line) => worker.postMessage(line));
      worker.onmessage = (event) => { if (event.data.line !== undefined) engine.onLine(event.data.line); };
      await engine.exchange(['uci'], (l) => l === 'uciok');
      const chess = new Chess();
      chess.loadPgn(pgn);
      const progress = [];
      const done = await reviewPageGame(chess, engine, { nodes: 20000 }, (i, n) => progress.push(i / n));
      const clicked = [];
      mountEvalGraph(document.querySelector('#under-board'), done.review, (ply) => clicked.push(ply),
        { width: 640, height: 140, sans: done.game.moves.map((m) => m.san) });
      const marks = [...document.querySelectorAll('#eval-graph .eval-mark')].map((m) => Number(m.dataset.ply));
      const first = document.querySelector('#eval-graph .eval-mark');
      if (first) first.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      worker.terminate();
      return {
        pgn: done.pgn,
        judged: done.review.moves.map((m, i) => (m.judgement ? i + 1 : 0)).filter(Boolean),
        marks, clicked, lastProgress: progress.at(-1), points: document.querySelector('#eval-graph .eval-line').getAttribute('points').split(' ').length,
      };
    }, Game);
    assert.deepEqual(errors, []);
    assert.equal(result.lastProgress, 1);
    assert.equal(result.points, 81);
    assert.ok(result.judged.length > 0);
    assert.deepEqual(result.marks, result.judged);
    assert.deepEqual(result.clicked, [result.marks[0]]);
    assert.equal((result.pgn.match(/\[%eval (-?\d+\.\d\d|#-?\d+)\]/g) || []).length, 80);
    fs.mkdirSync(path.join(__dirname, '..', 'screenshots'), { recursive: true });
    await page.screenshot({ path: path.join(__dirname, '..', 'screenshots', 'review-graph.png') });
    console.log(`review in Chromium: ${result.judged.length} judged moves marked, 80 [%eval] comments`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
