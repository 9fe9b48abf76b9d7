// The page in headless Chromium (chromium.js): without isolation or without the engine it says
// why; whole it loads without a console error, a move on the board is answered by a legal engine
// move at the lowest strength, the PGN copies, the analysis of a FEN shows three lines that change
// while it thinks, stop ends it, and a pawn promotes to the piece chosen in the board's dialog.
// Screenshots go to web/screenshots (not kept in git).
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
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

async function main() {
  fs.mkdirSync(shots, { recursive: true });
  const server = await start(0);
  const plain = await start(0, { isolated: false });
  const noEngine = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-no-engine-'));
  const engineless = await start(0, { build: noEngine });
  const { browser, close } = await launchChromium();
  const errors = [];
  const engineNotes = [];  // the engine's info string lines, which the page logs
  try {
    const page = await browser.newPage();
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
      if (m.text().startsWith('engine: ')) engineNotes.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
    await page.setViewport({ width: 1100, height: 800 });
    const port = server.address().port;

    // Served without the two headers, the page says why it has no engine.
    await page.goto(`http://127.0.0.1:${plain.address().port}/`);
    await page.waitForFunction(() => !document.getElementById('isolation').hidden, { timeout: 10000 });
    assert.match(await page.$eval('#status', (e) => e.textContent), /no SharedArrayBuffer/);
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
    engineNotes.length = 0;

    // A malformed address is refused and the server goes on.
    assert.strictEqual(await status(port, '/%E0%A4%A'), 404);
    assert.strictEqual(await status(port, '/%2e%2e/CMakeLists.txt'), 404);  // outside web/
    assert.strictEqual(await status(port, '/'), 200);
    // Only GET and HEAD: the others are refused with the methods allowed; HEAD has no body.
    for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
      const answer = await request(port, '/index.html', method);
      assert.strictEqual(answer.status, 405, method);
      assert.strictEqual(answer.headers.allow, 'GET, HEAD', method);
    }
    const head = await request(port, '/index.html', 'HEAD');
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.body, '');
    assert.strictEqual(Number(head.headers['content-length']), fs.statSync(path.join(__dirname, '..', 'index.html')).size);

    await browser.defaultBrowserContext().overridePermissions(`http://127.0.0.1:${port}`,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Ready.', { timeout: 30000 });
    assert.strictEqual(await page.evaluate(() => self.crossOriginIsolated), true);
    await page.screenshot({ path: path.join(shots, 'loaded.png') });

    // e2-e4 by two clicks; the engine, at its lowest strength, answers with one of Black's twenty moves.
    await page.select('#movetime', '500');
    await page.select('#strength', '1350');
    await page.click('[data-square="e2"]');
    await page.click('[data-square="e4"]');
    await page.waitForFunction(() => /^1\. e4 [a-hNBRQKO]/.test(document.getElementById('pgn').textContent.split('\n').pop()),
      { timeout: 20000 });
    const pgn = await page.$eval('#pgn', (e) => e.textContent);
    const reply = pgn.split('\n').pop().match(/^1\. e4 (\S+)/)[1];
    const blackMoves = ['a6', 'a5', 'b6', 'b5', 'c6', 'c5', 'd6', 'd5', 'e6', 'e5', 'f6', 'f5', 'g6', 'g5', 'h6', 'h5',
      'Na6', 'Nc6', 'Nf6', 'Nh6'];
    assert.ok(blackMoves.includes(reply), 'reply ' + reply);
    assert.match(pgn, /\[Black "Kestrin \(Elo 1350\)"\]/);
    await page.click('#copy-pgn');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'PGN copied.', { timeout: 5000 });
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), pgn);
    await page.screenshot({ path: path.join(shots, 'answered.png') });

    // Analysis of a middlegame: three lines, which change as the search deepens.
    const fen = 'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8';
    await page.$eval('#position-input', (e, text) => { e.value = text; }, fen);
    await page.click('#analyse');
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, { timeout: 20000 });
    const first = await page.$$eval('#lines li', (items) => items.map((i) => i.textContent).join('\n'));
    await page.waitForFunction((before) =>
      [...document.querySelectorAll('#lines li')].map((i) => i.textContent).join('\n') !== before,
    { timeout: 20000 }, first);
    const lines = await page.$$eval('#lines li', (items) => items.map((i) => i.textContent));
    assert.strictEqual(lines.length, 3);
    for (const line of lines) assert.match(line, /^[+-]?\d+\.\d\d|^#-?\d+/);
    assert.notStrictEqual(lines[0].split('  ')[2].split(' ')[0], undefined);
    await page.screenshot({ path: path.join(shots, 'analysis.png') });

    await page.click('#stop');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Analysis stopped.',
      { timeout: 5000 });
    const stopped = await page.$$eval('#lines li', (items) => items.map((i) => i.textContent).join('\n'));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.strictEqual(await page.$$eval('#lines li', (items) => items.map((i) => i.textContent).join('\n')), stopped,
      'the lines changed after stop');
    await page.screenshot({ path: path.join(shots, 'stopped.png') });

    // a7-a8 opens the promotion dialog; the knight chosen there is the move played.
    await page.$eval('#position-input', (e) => { e.value = '8/P7/8/8/8/8/k7/7K w - - 0 1'; });
    await page.click('#analyse');
    await page.click('[data-square="a7"]');
    await page.click('[data-square="a8"]');
    const knight = await page.waitForSelector('.promotion-dialog-button-group[data-piece="wn"]', { timeout: 5000 });
    await new Promise((resolve) => setTimeout(resolve, 300));  // the dialog fades in
    await page.screenshot({ path: path.join(shots, 'promotion.png') });
    await knight.click();
    await page.waitForFunction(() => /1\. a8=N/.test(document.getElementById('pgn').textContent), { timeout: 5000 });
    await page.click('#stop');
    assert.deepStrictEqual(errors, []);
    assert.deepStrictEqual(engineNotes, []);
  } finally {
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
