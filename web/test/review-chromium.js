// The review's page pieces in headless Chromium with the wasm engine in its worker: a 40-move
// game reviewed through WorkerEngine, its graph mounted, the judged moves marked, a click on a
// mark naming its ply, the annotated PGN holding an [%eval] after every move; a screenshot to
// web/screenshots/review-graph.png. The page itself mounts the same modules (their first
// comments); this runs them on a blank page of the same server, which has the page's isolation.
// Then the page itself: the same game loaded and reviewed with its "Review" button, the graph
// under the board, its marks the moves the move list marks with a NAG, a click on a mark showing
// that position, "Copy PGN" with an [%eval] after every move and the accuracy headers, the
// review kept over a reload (on a phone), cancelled, started again at once, and cleared by a new
// position; screenshots
// to web/screenshots/review-desktop.png and review-phone.png (web/docs/review.png is the README's).
//   node web/test/review-chromium.js   (after make wasm and npm ci in web/)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('../serve.js');
const { launchChromium } = require('./chromium.js');
const { Chess } = require('chess.js');

const shots = path.join(__dirname, '..', 'screenshots');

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
    await reviewInThePage(browser, `http://127.0.0.1:${server.address().port}/`);
  } finally {
    await close();
    server.close();
  }
}

const ready = (page) => page.waitForFunction(() => document.body.dataset.engine === 'ready', { timeout: 30000 });

async function reviewInThePage(browser, url) {
  await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport({ width: 1920, height: 1080 });
  await page.goto(url);
  await page.evaluate(() => localStorage.clear());
  await page.goto(url);
  await ready(page);
  await page.$eval('#position-input', (e, t) => { e.value = t; }, Game);
  await page.click('#analyse');
  await page.select('#review-nodes', '20000');
  await page.click('#review');
  await page.waitForFunction(() => document.querySelector('#review-progress').value > 0 && !document.querySelector('#review-run').hidden);
  await page.waitForSelector('#eval-graph', { timeout: 120000 });

  // The marks are the moves the move list marks, in the same order.
  const seen = await page.evaluate(() => ({
    marks: [...document.querySelectorAll('#eval-graph .eval-mark')].map((m) => Number(m.dataset.ply)),
    nagged: [...document.querySelectorAll('#moves .mainline > .row > .move')].map((m, i) => (m.querySelector('.nag') ? i + 1 : 0)).filter(Boolean),
    better: document.querySelectorAll('#moves .variation').length,
    summary: document.querySelector('#review-summary').textContent,
    running: !document.querySelector('#review-run').hidden,
  }));
  assert.ok(seen.marks.length > 0, 'no judged move');
  assert.deepEqual(seen.nagged, seen.marks);
  assert.equal(seen.better, seen.marks.length);
  assert.match(seen.summary, /White: \d+\.\d% accuracy, \d+ average centipawn loss.*Black: \d+\.\d% accuracy/);
  assert.equal(seen.running, false);

  // A click on a mark shows the position after that move; one on the graph's left end, the start.
  const moves = new Chess();
  moves.loadPgn(Game);
  const after = (ply) => { const c = new Chess(); for (const m of moves.history().slice(0, ply)) c.move(m); return c.fen(); };
  const ply = seen.marks[seen.marks.length - 1];
  await page.click(`#eval-graph .eval-mark[data-ply="${ply}"]`);
  assert.equal(await page.$eval('#fen', (e) => e.value), after(ply));
  assert.equal(await page.$eval('#moves .move.current .nag', (e) => e.textContent.length > 0), true);
  const box = await (await page.$('#eval-graph')).boundingBox();
  await page.mouse.click(box.x + 1, box.y + box.height / 2);
  assert.equal(await page.$eval('#fen', (e) => e.value), after(0));
  await page.click(await page.$('#eval-graph .eval-mark.blunder') ? '#eval-graph .eval-mark.blunder' : '#eval-graph .eval-mark');
  await new Promise((resolve) => setTimeout(resolve, 600));  // the board's move animation
  await page.screenshot({ path: path.join(shots, 'review-desktop.png') });

  // Copy PGN: an [%eval] after every main-line move, the judged moves' NAGs, the accuracies.
  await page.click('#copy-pgn');
  const pgn = await page.evaluate(() => navigator.clipboard.readText());
  const back = new Chess();
  back.loadPgn(pgn);
  assert.equal(back.history().length, 80);
  const evals = back.getComments().filter((c) => /\[%eval (-?\d+\.\d\d|#-?\d+)\]/.test(c.comment));
  assert.equal(evals.length, 80);
  assert.match(pgn, /\[WhiteAccuracy "\d+\.\d"\]/);
  assert.match(pgn, /\[BlackAccuracy "\d+\.\d"\]/);
  assert.equal((pgn.match(/(?<=\s)\$[246](?=\s)/g) || []).length, seen.marks.length);

  // A reload keeps the review; shown on a phone.
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.reload();
  await ready(page);
  assert.deepEqual(await page.$$eval('#eval-graph .eval-mark', (m) => m.map((e) => Number(e.dataset.ply))), seen.marks);
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth);
  assert.ok(fits, 'the phone page scrolls sideways');
  await page.evaluate(() => document.querySelector('#board-area').scrollIntoView());
  await new Promise((resolve) => setTimeout(resolve, 600));
  await page.screenshot({ path: path.join(shots, 'review-phone.png') });

  // Reviewed again and cancelled: no graph, no running bar, the annotations gone, analysis back.
  await page.click('#review');
  await page.waitForFunction(() => document.querySelector('#review-progress').value > 0);
  await page.click('#review-cancel');
  const cancelled = await page.evaluate(() => ({
    graph: !!document.querySelector('#eval-graph'), area: document.querySelector('#review-area').hidden,
    nags: document.querySelectorAll('#moves .nag').length, pgn: document.querySelector('#pgn').textContent,
  }));
  assert.deepEqual([cancelled.graph, cancelled.area, cancelled.nags], [false, true, 0]);
  assert.doesNotMatch(cancelled.pgn, /%eval|Accuracy/);

  // Reviewed again at once (the cancelled search may not have ended): the same review, alone on
  // the engine. Then a new position: the review is gone with its game, and the analysis is back.
  await page.click('#review');
  await page.waitForSelector('#eval-graph', { timeout: 120000 });
  assert.deepEqual(await page.$$eval('#eval-graph .eval-mark', (m) => m.map((e) => Number(e.dataset.ply))), seen.marks);
  await page.$eval('#position-input', (e) => { e.value = '8/8/4k3/8/8/4K3/4P3/8 w - - 0 1'; });
  await page.click('#analyse');
  assert.equal(await page.$('#eval-graph'), null);
  assert.doesNotMatch(await page.$eval('#pgn', (e) => e.textContent), /%eval|Accuracy/);
  await page.waitForFunction(() => document.querySelectorAll('#lines li').length > 0, { timeout: 30000 });
  assert.deepEqual(errors, []);
  await page.close();
  console.log(`review in the page: ${seen.marks.length} judged moves marked and listed, the copied PGN with 80 [%eval]`);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
