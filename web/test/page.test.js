// The page in headless Chromium (chromium.js), as a player uses it on a phone and on a
// desktop: the layout at both sizes, games by taps (and a drag) with clocks, flag falls, a reload in the
// middle of a game, take backs that leave nothing stale, the game just played reviewed, a PGN with comments, NAGs and
// variations, refused input named in a player's words; and the server's refusals. Screenshots
// go to web/screenshots (not kept in git); web/docs/page.png is the README's.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { Chess } = require('chess.js');
const { start } = require('../serve.js');
const { launchChromium } = require('./chromium.js');

// One request: its status, headers and body.
function request(port, urlPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const r = http.request({ host: '127.0.0.1', port, path: urlPath, method }, (answer) => {
      let body = '';
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => resolve({ status: answer.statusCode, headers: answer.headers, body }));
    });
    r.on('error', reject);
    r.end(method === 'POST' || method === 'PUT' ? 'data' : undefined);
  });
}
const status = async (port, urlPath) => (await request(port, urlPath)).status;

const shots = path.join(__dirname, '..', 'screenshots');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const fenShown = (page) => page.$eval('#fen', (e) => e.value);
const moveCount = (page) => page.$$eval('#moves .move', (m) => m.length);
const lineTexts = (page) => page.$$eval('#lines li', (items) => items.map((i) => i.textContent));
const clockMs = (page, side) => page.$eval(side === 'w' ? '#clock-white' : '#clock-black', (e) => Number(e.dataset.ms));

// A square pressed where it is on screen: a tap on a touch screen, else a click.
async function press(page, square) {
  const { x, y } = await page.evaluate((s) => {
    const e = document.querySelector(`.cm-chessboard [data-square="${s}"]`);
    e.scrollIntoView({ block: 'nearest' });
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, square);
  if (page.viewport().hasTouch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

async function tap(page, from, to) {
  await press(page, from);
  await press(page, to);
}

async function ready(page) {
  await page.waitForFunction(() => document.body.dataset.engine === 'ready', { timeout: 30000 });
}

async function fresh(page, url) {
  await page.goto(url);
  await page.evaluate(() => localStorage.clear());
  await page.goto(url);
  await ready(page);
}

// A new game with the settings given; a control not in the list is added to it, as a user's
// own would be (the tests' short controls).
async function newGame(page, { colour = 'w', control = 'move 1000', strength = 'full' }) {
  await page.evaluate((c) => {
    const select = document.getElementById('control');
    if (![...select.options].some((o) => o.value === c)) select.add(new Option(c, c));
  }, control);
  await page.select('#colour', colour);
  await page.select('#control', control);
  await page.select('#strength', strength);
  await page.click('#newgame');
}

async function analyse(page, input) {
  await page.$eval('#position-input', (e, t) => { e.value = t; }, input);
  await page.click('#analyse');
}

// Every line shown begins with a move of the position shown: nothing stale.
async function linesFit(page) {
  const fen = await fenShown(page);
  for (const line of await lineTexts(page)) {
    const first = line.split(' ')[1];
    assert.ok(new Chess(fen).moves().includes(first), `line "${line}" in ${fen}`);
  }
}

async function layout(page, name) {
  const { width } = page.viewport();
  const m = await page.evaluate(() => {
    const board = document.getElementById('board').getBoundingClientRect();
    return { board: board.width, bottom: board.bottom, scroll: document.documentElement.scrollWidth,
      font: parseFloat(getComputedStyle(document.getElementById('status')).fontSize),
      moveFont: parseFloat(getComputedStyle(document.getElementById('moves')).fontSize) };
  });
  assert.ok(m.scroll <= width, `${name}: scroll width ${m.scroll}`);
  assert.ok(m.font >= 14 && m.moveFont >= 14, `${name}: text ${m.font} px`);
  await page.screenshot({ path: path.join(shots, name + '.png') });
  return m;
}

// The time each move appeared in the move list, by the page's own clock (Date.now()).
async function watchMoves(page) {
  await page.evaluate(() => {
    window.moveTimes = [];
    const list = document.getElementById('moves');
    new MutationObserver(() => {
      const n = list.querySelectorAll('.move').length;
      while (window.moveTimes.length < n) window.moveTimes.push(Date.now());
      window.moveTimes.length = Math.min(window.moveTimes.length, n);
    }).observe(list, { childList: true, subtree: true });
  });
}

// The user's move in a game: the one that keeps the most material after the best capture
// in reply, as chess.js sees it (a player who does not hang men, to make the game last).
function userMove(fen) {
  const value = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };
  const board = new Chess(fen);
  let best = null;
  for (const m of board.moves({ verbose: true })) {
    board.move(m);
    if (board.isCheckmate()) { board.undo(); return m; }
    let loss = 0;
    for (const r of board.moves({ verbose: true })) {
      if (r.captured) loss = Math.max(loss, value[r.captured]);
      board.move(r);
      if (board.isCheckmate()) loss = 100;
      board.undo();
    }
    const score = (m.captured ? value[m.captured] : 0) - loss + (board.isDraw() ? -50 : 0) + Math.random() * 0.1;
    board.undo();
    if (!best || score > best.score) best = { ...m, score };
  }
  return best;
}

// The engine under Node (web/uci.js) as a player for the tests' games: bestmove(fen).
function nodeEngine() {
  const { spawn } = require('child_process');
  const child = spawn(process.execPath, ['--no-experimental-fetch', path.join(__dirname, '..', 'uci.js')], { stdio: ['pipe', 'pipe', 'inherit'] });
  let rest = '';
  let waiting = null;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const parts = (rest + chunk).split('\n');
    rest = parts.pop();
    for (const line of parts) if (line.startsWith('bestmove') && waiting) { const w = waiting; waiting = null; w(line.split(' ')[1]); }
  });
  const key = (fen) => fen.split(' ').slice(0, 4).join(' ');
  const seen = new Set();
  return {
    // A move to no position it has made before, so that its games are not drawn by repetition.
    bestmove(fen) {
      const board = new Chess(fen);
      const fresh = board.moves({ verbose: true }).filter((m) => {
        board.move(m);
        const known = seen.has(key(board.fen()));
        board.undo();
        return !known;
      }).map((m) => m.lan);
      return new Promise((resolve) => {
        waiting = (uci) => {
          board.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
          seen.add(key(board.fen()));
          resolve(uci);
        };
        child.stdin.write(`position fen ${fen}\ngo nodes 3000${fresh.length ? ' searchmoves ' + fresh.join(' ') : ''}\n`);
      });
    },
    newGame() { seen.clear(); },
    close() { child.stdin.end(); },
  };
}

async function playEngineMove(page, engine) {
  const uci = await engine.bestmove(await fenShown(page));
  await playMove(page, { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4], color: (await fenShown(page)).split(' ')[1] });
}

async function playUserMove(page) {
  await playMove(page, userMove(await fenShown(page)));
}

async function playMove(page, m) {
  await tap(page, m.from, m.to);
  if (m.promotion) {
    const button = await page.waitForSelector(`.promotion-dialog-button-group[data-piece="${m.color}q"]`, { timeout: 5000 });
    await sleep(300);
    await button.click();
  }
}

async function main() {
  fs.mkdirSync(shots, { recursive: true });
  const server = await start(0);
  const plain = await start(0, { isolated: false });
  const noEngine = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-no-engine-'));
  const engineless = await start(0, { build: noEngine });
  const { browser, close } = await launchChromium();
  const helper = nodeEngine();
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
    // The page's worker, wrapped so that the test can put a position of its own in place of
    // the page's next one (window.refuse), as if the page had let through one the engine refuses.
    await page.evaluateOnNewDocument(() => {
      window.Worker = class extends window.Worker {
        postMessage(line, ...rest) {
          if (window.refuse && typeof line === 'string' && line.startsWith('position ')) {
            line = window.refuse;
            window.refuse = null;
          }
          super.postMessage(line, ...rest);
        }
      };
    });
    await page.setViewport({ width: 1100, height: 800 });
    const port = server.address().port;
    const url = `http://127.0.0.1:${port}/`;

    // Served without the two headers, the page says why it has no engine.
    await page.goto(`http://127.0.0.1:${plain.address().port}/`);
    await page.waitForFunction(() => !document.getElementById('isolation').hidden, { timeout: 10000 });
    assert.match(await text(page, '#status'), /no SharedArrayBuffer/);
    await page.screenshot({ path: path.join(shots, 'not-isolated.png') });

    // Without the engine's files, the page says it could not start one: with no file at all, and
    // with the script but no kestrin.wasm. (Their 404s and console errors are expected.)
    for (const withScript of [false, true]) {
      if (withScript) fs.copyFileSync(path.join(__dirname, '..', '..', 'build-wasm', 'kestrin.js'), path.join(noEngine, 'kestrin.js'));
      await page.goto(`http://127.0.0.1:${engineless.address().port}/`);
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The engine could not start'),
        { timeout: 10000 });
    }
    errors.length = 0;

    // A malformed address is refused and the server goes on; only GET and HEAD are answered.
    assert.strictEqual(await status(port, '/%E0%A4%A'), 404);
    assert.strictEqual(await status(port, '/%2e%2e/CMakeLists.txt'), 404);  // outside web/
    assert.strictEqual(await status(port, '/'), 200);
    for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
      const answer = await request(port, '/index.html', method);
      assert.strictEqual(answer.status, 405, method);
      assert.strictEqual(answer.headers.allow, 'GET, HEAD', method);
    }
    const head = await request(port, '/index.html', 'HEAD');
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.body, '');
    assert.strictEqual(Number(head.headers['content-length']), fs.statSync(path.join(__dirname, '..', 'index.html')).size);

    await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);

    // ---- A phone: the board nearly the screen's width, and a short game by taps.
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await fresh(page, url);
    assert.strictEqual(await page.evaluate(() => self.crossOriginIsolated), true);
    const phone = await layout(page, 'phone');
    assert.ok(phone.board >= 0.95 * 390, `phone: board ${phone.board} px`);
    await newGame(page, { control: 'move 500', strength: '1400' });
    // The man picked up shows its targets.
    await press(page, 'g1');
    assert.strictEqual(await page.$$eval('.marker-dot', (d) => d.length), 2);
    await press(page, 'f3');
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 2, { timeout: 20000 });
    assert.strictEqual(await page.$$eval('.marker-last-move', (m) => m.length), 2);
    const reply = new Chess('rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1');
    assert.ok(reply.moves().includes(await page.$$eval('#moves .move', (m) => m[1].textContent)));
    await playUserMove(page);
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 4, { timeout: 20000 });
    await page.click('#draw');
    assert.match(await text(page, '#message'), /declines/);
    await page.click('#resign');
    assert.match(await text(page, '#status'), /You resign/);
    let pgn = await text(page, '#pgn');
    assert.match(pgn, /\[Result "0-1"\]/);
    assert.match(pgn, /\[Termination "resignation"\]/);
    assert.match(pgn, /\[Black "Kestrin 1400"\]/);
    assert.match(pgn, / 0-1\n?$/);
    await page.click('#copy-pgn');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'PGN copied.', { timeout: 5000 });
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), pgn);
    // The game just played, reviewed: its graph, and its PGN with an [%eval] after each move.
    assert.strictEqual(await page.$eval('#review', (b) => b.disabled), false);
    await page.select('#review-nodes', '20000');
    await page.click('#review');
    await page.waitForSelector('#eval-graph', { timeout: 30000 });
    assert.strictEqual(await page.$eval('#eval-graph', (g) => g.dataset.plies), '4');
    pgn = await text(page, '#pgn');
    assert.strictEqual((pgn.match(/\[%eval -?\d+\.\d\d\]/g) || []).length, 4);
    assert.match(pgn, /\[Termination "resignation"\]/);
    assert.match(pgn, /\[WhiteAccuracy "\d+\.\d"\]/);
    assert.match(await text(page, '#status'), /You resign/);
    await page.screenshot({ path: path.join(shots, 'phone-resigned.png'), fullPage: true });

    // A mate by taps for both sides in analysis: stated, and the king in check marked.
    await analyse(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
    for (const [from, to] of [['f2', 'f3'], ['e7', 'e5'], ['g2', 'g4'], ['d8', 'h4']]) {
      await tap(page, from, to);
      await sleep(250);
    }
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Checkmate: Black wins.', { timeout: 5000 });
    assert.strictEqual(await page.$$eval('.marker-check', (m) => m.length), 1);
    await page.screenshot({ path: path.join(shots, 'phone-mate.png') });

    // ---- A desktop: the board grows with the height, the list and the engine beside it.
    await page.setViewport({ width: 1920, height: 1080 });
    await fresh(page, url);
    const desk = await layout(page, 'desktop');
    assert.ok(desk.board >= 0.8 * 1080 && desk.bottom <= 1080, `desktop: board ${desk.board} px, to ${desk.bottom}`);
    // A phone on its side: the whole board above the fold.
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true });
    await sleep(300);
    const side = await layout(page, 'phone-landscape');
    assert.ok(side.bottom <= 390 && side.board >= 250, `landscape: board ${side.board} px, to ${side.bottom}`);
    await page.setViewport({ width: 1920, height: 1080 });
    await sleep(300);

    // A man dragged moves as one tapped does.
    await analyse(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
    const centre = (square) => page.$eval(`.cm-chessboard [data-square="${square}"]`, (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const [g1, f3] = [await centre('g1'), await centre('f3')];
    await page.mouse.move(g1.x, g1.y);
    await page.mouse.down();
    for (let i = 1; i <= 10; ++i) await page.mouse.move(g1.x + (f3.x - g1.x) * i / 10, g1.y + (f3.y - g1.y) * i / 10);
    await page.mouse.up();
    await page.waitForFunction(() => document.getElementById('fen').value.startsWith('rnbqkbnr/pppppppp/8/8/8/5N2/'), { timeout: 5000 });

    // ---- A PGN with a comment, a NAG and a variation.
    const annotated = '[Event "Club game"]\n[White "Ann"]\n[Black "Bob"]\n\n1. e4 {The king\'s pawn} e5 2. Nf3 $1 (2. f4 exf4 3. Nf3) 2... Nc6 3. Bb5 a6 4. O-O Nf6 5. Re1 *';
    await analyse(page, annotated);
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, { timeout: 20000 });
    const list = await text(page, '#moves');
    assert.match(list, /The king's pawn/);
    assert.match(await text(page, '#moves .variation'), /2\.f4 exf4 3\.Nf3/);
    assert.match(await page.$eval('#moves .move[data-id] .nag', (e) => e.parentElement.textContent), /Nf3!/);
    const third = await page.$$('#moves .move');
    await third[2].click();
    assert.strictEqual(await fenShown(page), new Chess('rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2').fen());
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, { timeout: 20000 });
    await linesFit(page);
    assert.ok(await page.$('.arrow-best'), 'the best move has its arrow');
    assert.notStrictEqual(await page.$eval('#eval-bar', (e) => e.dataset.white), '');
    await page.keyboard.press('ArrowRight');
    assert.match(await fenShown(page), /^r1bqkbnr\/pppp1ppp\/2n5\/4p3\/4P3\/5N2/);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.strictEqual(await fenShown(page), 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2');
    await page.click('#moves .variation .move');
    assert.strictEqual(await fenShown(page), 'rnbqkbnr/pppp1ppp/8/4p3/4PP2/8/PPPP2PP/RNBQKBNR b KQkq - 0 2');
    await sleep(1500);
    await linesFit(page);
    // Also the README's picture, when asked for (KESTRIN_README_SHOT=1): a game under analysis.
    await page.screenshot({ path: path.join(shots, 'pgn.png') });
    if (process.env.KESTRIN_README_SHOT) {
      fs.mkdirSync(path.join(__dirname, '..', 'docs'), { recursive: true });
      await page.screenshot({ path: path.join(__dirname, '..', 'docs', 'page.png') });
    }
    // A move from an earlier position starts a variation; the main line stays.
    await page.keyboard.press('ArrowLeft');
    await tap(page, 'd2', 'd4');
    await page.waitForFunction(() => /2\.d4/.test([...document.querySelectorAll('#moves .variation')].map((v) => v.textContent).join()), { timeout: 5000 });
    assert.ok(await page.$$eval('#moves .mainline > .row > .move', (m) => m.some((e) => e.textContent === 'Nf3!')));
    pgn = await text(page, '#pgn');
    for (const kept of ['{The king\'s pawn}', '2. Nf3 $1', '(2. f4 exf4 3. Nf3)', '(2. d4)', '[White "Ann"]']) assert.ok(pgn.includes(kept), kept);
    // No move parts at a line's end, however narrow the text: every token is one box.
    await page.$eval('#pgn', (e) => { e.style.width = '9em'; });
    assert.deepStrictEqual(await page.$$eval('#pgn span', (spans) => spans.filter((s) => s.getClientRects().length !== 1).map((s) => s.textContent)), []);
    assert.ok(await page.$$eval('#pgn span', (spans) => spans.some((s) => s.textContent === '4. O-O')));
    await page.$eval('#pgn', (e) => { e.style.width = ''; });
    await page.click('#copy-fen');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'FEN copied.', { timeout: 5000 });
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), await fenShown(page));

    // ---- Take back in analysis: nothing of the move taken back stays on screen.
    await analyse(page, '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *');
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, { timeout: 20000 });
    await page.click('#takeback');
    assert.match(await text(page, '#status'), /Took back a6/);
    for (let i = 0; i < 10; ++i) { await linesFit(page); await sleep(150); }
    assert.strictEqual(await page.$eval('body', (b) => b.dataset.mode), 'analyse');

    // ---- Refused input: the rule named, the analysis before it stopped, no score.
    const refusals = [
      ['4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1', /^FEN: Black's king is in check with White to move/],
      ['4k3/8/8/8/PP6/8/PPPPPPPP/4K3 w - - 0 1', /^FEN: White has 10 pawns/],
      ['4k3/8/8/8/8/8/8 w - - 0 1', /^FEN: .*7 ranks/],
      ['1. e4 e5 2. Ke3 *', /move 2\. Ke3 is not legal/],
    ];
    for (const [input, rule] of refusals) {
      await analyse(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
      await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, { timeout: 20000 });
      await analyse(page, input);
      assert.match(await text(page, '#message'), rule);
      await sleep(500);
      assert.deepStrictEqual(await lineTexts(page), [], input);
      assert.strictEqual(await page.$eval('#eval-bar', (e) => e.dataset.white), '', input);
      assert.match(await text(page, '#status'), /stopped/);
    }
    // A position the page let through but the engine refused: its info string is shown, and
    // the analysis (of the position before, which the engine still holds) stops.
    await page.evaluate(() => { window.refuse = 'position fen 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1'; });
    await analyse(page, '4k3/8/8/8/8/8/8/4K2R w K - 0 1');
    await page.waitForFunction(() => /^Kestrin: invalid fen: 4k3\/4Q3/.test(document.getElementById('message').textContent), { timeout: 5000 });
    await sleep(500);
    assert.deepStrictEqual(await lineTexts(page), []);
    assert.match(await text(page, '#status'), /stopped/);
    await page.screenshot({ path: path.join(shots, 'refused.png') });

    // ---- A promotion: the dialog's choice is the move played.
    await analyse(page, '8/P7/8/8/8/8/k7/7K w - - 0 1');
    await tap(page, 'a7', 'a8');
    const knight = await page.waitForSelector('.promotion-dialog-button-group[data-piece="wn"]', { timeout: 5000 });
    await sleep(300);  // the dialog fades in
    await page.screenshot({ path: path.join(shots, 'promotion.png') });
    await knight.click();
    await page.waitForFunction(() => /1\. a8=N/.test(document.getElementById('pgn').textContent), { timeout: 5000 });
    await page.click('#stop');

    // ---- Take back during the engine's thought: its move never comes, nothing stale shown.
    await newGame(page, { control: 'move 3000' });
    await tap(page, 'e2', 'e4');
    await sleep(300);
    assert.match(await text(page, '#status'), /thinking/);
    await page.click('#takeback');
    assert.strictEqual(await moveCount(page), 0);
    await sleep(3500);
    assert.strictEqual(await moveCount(page), 0);
    assert.deepStrictEqual(await lineTexts(page), []);
    assert.strictEqual(await text(page, '#status'), 'Your move.');
    // Abort before the second move.
    await tap(page, 'd2', 'd4');
    await page.click('#abort');
    assert.strictEqual(await text(page, '#status'), 'Game aborted.');
    assert.match(await text(page, '#pgn'), /\[Termination "abandoned"\]/);

    // ---- A flag fall: the page's side makes no move and loses on time, at once. (A base of
    // 5 s rather than a minute: the same clock, a shorter wait.)
    await newGame(page, { colour: 'b', control: '5+0' });
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 1, { timeout: 20000 });
    const engineMoved = Date.now();
    await page.waitForFunction(() => /time is up/.test(document.getElementById('status').textContent), { timeout: 10000, polling: 20 });
    const flagged = Date.now() - engineMoved;
    assert.ok(flagged >= 4500 && flagged <= 5000 + 1500, `the flag fell after ${flagged} ms`);
    pgn = await text(page, '#pgn');
    assert.match(pgn, /\[Result "1-0"\]/);
    assert.match(pgn, /\[Termination "time forfeit"\]/);
    assert.strictEqual(await clockMs(page, 'b'), 0);
    await page.screenshot({ path: path.join(shots, 'flag.png') });

    // ---- A reload in the middle of a game: the same position, clocks and settings.
    await newGame(page, { colour: 'w', control: '30+1', strength: '1500' });
    for (let n = 2; n <= 6; n += 2) {
      await playUserMove(page);
      await page.waitForFunction((k) => document.querySelectorAll('#moves .move').length === k, { timeout: 30000 }, n);
    }
    await page.click('#back');
    const before = { fen: await fenShown(page), w: await clockMs(page, 'w'), b: await clockMs(page, 'b'),
      settings: await page.$$eval('select', (s) => s.map((e) => e.value)), moves: await text(page, '#moves') };
    await page.reload();
    await ready(page);
    assert.strictEqual(await fenShown(page), before.fen);
    assert.strictEqual(await text(page, '#moves'), before.moves);
    assert.deepStrictEqual(await page.$$eval('select', (s) => s.map((e) => e.value)), before.settings);
    assert.ok(Math.abs(await clockMs(page, 'b') - before.b) < 1000, 'Black\'s clock');
    assert.ok(Math.abs(await clockMs(page, 'w') - before.w) < 1000, 'White\'s clock');
    await page.screenshot({ path: path.join(shots, 'reloaded.png') });
    // Reloaded while the engine thinks, the engine still moves.
    await page.click('#last');
    await playUserMove(page);
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 7, { timeout: 5000 });
    await page.reload();
    await ready(page);
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 8, { timeout: 30000 });

    // ---- A game of 40 moves on the clock: the engine's clock never below zero, and each clock
    // its start less its side's thinking time plus its increments. (15+1 in seconds rather
    // than 3+2 in minutes: the same clock, a game in about a minute.) The user's side is the
    // engine under Node on a small search that never goes back to a position it had; a game
    // that ends sooner all the same is followed by another until 40 moves are checked. At a limited strength the page's engine takes a human's
    // time, not its small search's.
    const base = 15000, increment = 1000;
    const engineTimes = [];
    let checked = 0, games = 0;
    const ends = [];
    while (checked < 40) {
      ++games;
      await newGame(page, { colour: 'w', control: '15+1', strength: '1400' });
      helper.newGame();
      await watchMoves(page);
      const used = { w: 0, b: 0 }, increments = { w: 0, b: 0 };
      for (let plies = 0; checked < 40;) {
        await playEngineMove(page, helper);
        ++plies;
        const moved = await page.waitForFunction((k) => document.querySelectorAll('#moves .move').length === k
          || !/thinking|Your move/.test(document.getElementById('status').textContent), { timeout: 30000 }, plies + 1);
        await moved.dispose();
        const times = await page.evaluate(() => window.moveTimes);
        assert.doesNotMatch(await text(page, '#status'), /time is up/);
        if (times.length < plies + 1) { ends.push(`${plies} plies: ${await text(page, '#status')}`); break; }  // the user's move ended it
        ++plies;
        ++checked;
        // the game's first move is free; every later one costs its side the time since the one before
        for (const i of [plies - 2, plies - 1]) {
          if (i === 0) continue;
          const side = i % 2 === 0 ? 'w' : 'b';
          used[side] += times[i] - times[i - 1];
          increments[side] += increment;
          if (side === 'b') engineTimes.push(times[i] - times[i - 1]);
        }
        const engineLeft = await clockMs(page, 'b');
        assert.ok(engineLeft >= 0, `the engine's clock ${engineLeft}`);
        assert.ok(Math.abs(engineLeft - (base - used.b + increments.b)) < 1000,
          `Black's clock at ply ${plies}: ${engineLeft} against ${base - used.b + increments.b}`);
        assert.ok(Math.abs(await clockMs(page, 'w') - (base - used.w + increments.w)) < 1000, `White's clock at ply ${plies}`);
        const after = await text(page, '#status');
        if (after !== 'Your move.') { ends.push(`${plies} plies: ${after}`); break; }  // the engine's move ended it
      }
    }
    const mean = engineTimes.reduce((a, b) => a + b, 0) / engineTimes.length;
    assert.ok(mean >= 400, `the weakened engine took ${mean.toFixed(0)} ms a move`);
    console.log(`clock games: ${checked} moves in ${games} game(s) (${ends.join('; ') || 'unfinished'}), the engine ${(mean / 1000).toFixed(2)} s a move`);
    await page.screenshot({ path: path.join(shots, 'clock-game.png') });

    assert.deepStrictEqual(errors, []);
  } finally {
    helper.close();
    await close();
    server.close();
    plain.close();
    engineless.close();
    fs.rmSync(noEngine, { recursive: true, force: true });
  }
}

main().then(() => console.log('page: passed'), (error) => {
  console.error(error);
  process.exit(1);
});
