// The page: play the engine on a clock, or analyse a position or a game. It ties the modules
// together: the game tree (modules/game-tree.js) holds the moves, the board view and the move
// list show the move chosen, the engine (modules/engine.js) plays or analyses it, the clocks
// run, and the store keeps all of it across a reload. A review (review/) borrows the engine to
// score the main line, writes its figures into the game tree and draws its graph under the board.
import { Chess } from './node_modules/chess.js/dist/esm/chess.js';
import { GameTree, StartFen, readPgn, ending } from './modules/game-tree.js';
import { checkFen, looksLikeFen } from './modules/fen.js';
import { Clocks, parseControl, clockText } from './modules/clock.js';
import { createEngine } from './modules/engine.js';
import { createBoardView } from './modules/board-view.js';
import { renderMoveList } from './modules/move-list.js';
import * as store from './modules/store.js';
import { WorkerEngine, reviewPageGame } from './review/worker-engine.js';
import { mountEvalGraph } from './review/eval-graph.js';
import { JudgementNags } from './review/judgement.js';

const $ = (id) => document.getElementById(id);
const now = () => Date.now();
const turnOf = (node) => node.fen.split(' ')[1];
const otherSide = (side) => (side === 'w' ? 'b' : 'w');
const sideName = { w: 'White', b: 'Black' };

// The game and what is shown of it.
let mode = 'play';  // or 'analyse'
let tree = new GameTree();
let current = tree.root;
let human = 'w';
let headers = {};
let finished = null;     // { result, termination, text } once the game has ended
let clocks = null;       // null in a game by time per move, and in analysis
let control = parseControl('180+2');
let strength = 'full';
let engineScore = null;  // the engine's last score in the game, its own view, in centipawns
let engine = null;
let engineReady = false;
let pendingMove = null;  // the timer of a weakened engine's move held back
let lines = [];          // the analysis lines of the move shown
let resumeSide = null;   // the side whose clock ran when the page was left
// The review shown: { ids (the main line's nodes, ply 0 first), data (judgeGame's figures),
// tags (the accuracy headers), undo (what the annotations replaced) }; saved with the game.
let review = null;
let reviewing = null;    // the review under way: { driver, send, cancelled }
let graphPly = null;     // the graph's cursor mover, once drawn

const view = createBoardView($('board'), { canMove, onMove });

function canMove() {
  if (!engineReady || reviewing) return false;
  if (mode === 'analyse') return true;
  return !finished && current === tree.last() && turnOf(current) === human;
}

// ---- showing

function scoreText(score, fen) {
  const sign = fen.split(' ')[1] === 'w' ? 1 : -1;
  if (score.kind === 'mate') return `#${sign * score.value}`;
  const pawns = (sign * score.value) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// White's winning chances, 0..1: from the engine's WDL figures where it gives them, else from
// the score by lichess's curve.
function whiteChances(info, fen) {
  let own;
  if (info.score.kind === 'mate') own = info.score.value > 0 ? 1 : 0;
  else if (info.wdl) own = (info.wdl[0] + info.wdl[1] / 2) / 1000;
  else own = 1 / (1 + Math.exp(-0.00368208 * info.score.value));
  return turnOf({ fen }) === 'w' ? own : 1 - own;
}

function showEvalBar(chances) {
  const bar = $('eval-bar');
  bar.classList.toggle('empty', chances === null);
  const white = chances === null ? 0.5 : chances;
  bar.dataset.white = chances === null ? '' : white.toFixed(3);
  bar.firstElementChild.style.height = `${(white * 100).toFixed(1)}%`;
}

function sanLine(fen, uciMoves) {
  const board = new Chess(fen);
  const san = [];
  for (const m of uciMoves) {
    try {
      san.push(board.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] }).san);
    } catch {
      break;
    }
  }
  return san.join(' ');
}

const count = (n) => (n >= 1e6 ? `${(n / 1e6).toFixed(1)}M` : n >= 1e3 ? `${(n / 1e3).toFixed(0)}k` : String(n));

function showLines() {
  $('lines').replaceChildren(...lines.filter(Boolean).map(({ info, fen }) => {
    const item = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = scoreText(info.score, fen);
    const meta = document.createElement('span');
    meta.className = 'meta';
    meta.textContent = `depth ${info.depth} · ${count(info.nodes || 0)} nodes · ${count(info.nps || 0)}/s · ${((info.time || 0) / 1000).toFixed(1)} s`;
    const pv = document.createElement('span');
    pv.className = 'pv';
    pv.textContent = sanLine(fen, info.pv || []);
    item.append(score, ' ', pv, ' ', meta);
    return item;
  }));
}

function clearAnalysis() {
  lines = [];
  showLines();
  view.arrow(null);
  showEvalBar(null);
}

function message(text) {
  $('message').textContent = text || '';
  $('message').hidden = !text;
}

// The PGN as text with every move unbreakable, its number with it, so that "O-O" or "1... Nf6"
// never parts at a line's end.
function showPgn(text) {
  $('pgn').replaceChildren(...text.split('\n').flatMap((line, i) => {
    const words = (line.match(/\d+\.(?:\.\.)? \S+|\S+/g) || []).flatMap((word, j) => {
      const span = document.createElement('span');
      span.textContent = word;
      return j ? [' ', span] : [span];
    });
    return i ? ['\n', ...words] : words;
  }));
}

function pgnHeaders() {
  const all = { ...headers, ...Object.fromEntries(review ? review.tags : []) };
  if (mode === 'play') {
    all.TimeControl = control.movetime ? '-' : `${control.base / 1000}+${control.increment / 1000}`;
    if (finished) all.Termination = finished.termination;
  }
  return all;
}

const pgnText = () => tree.pgn({ headers: pgnHeaders(), result: finished ? finished.result : (mode === 'analyse' ? headers.Result || '*' : '*') });

function showClocks() {
  const t = now();
  for (const side of ['w', 'b']) {
    const e = $(side === 'w' ? 'clock-white' : 'clock-black');
    const player = mode === 'analyse' ? sideName[side] : side === human ? 'You' : engineName();
    e.querySelector('.player').textContent = player;
    if (!clocks) {
      e.querySelector('.time').textContent = mode === 'play' && control.movetime ? `${control.movetime / 1000} s a move` : '';
      e.dataset.ms = '';
      e.classList.remove('running', 'low');
      continue;
    }
    const left = clocks.left(side, t);
    e.dataset.ms = String(Math.round(left));
    e.querySelector('.time').textContent = clockText(left);
    e.classList.toggle('running', clocks.running === side);
    e.classList.toggle('low', left < 10000);
  }
  // The player at the bottom of the board has the bottom clock.
  const bottom = view.orientation;
  $('clock-bottom').append($(bottom === 'w' ? 'clock-white' : 'clock-black'));
  $('clock-top').append($(bottom === 'w' ? 'clock-black' : 'clock-white'));
}

function showStatus() {
  let text;
  if (!engineReady) return;
  if (reviewing) text = 'Reviewing the game…';
  else if (finished) text = finished.text;
  else if (mode === 'analyse') {
    const end = ending(tree, current);
    text = end ? end.text : engine.busy ? 'Analysing…' : 'Analysis stopped.';
  } else if (turnOf(tree.last()) === human) text = 'Your move.';
  else text = 'Kestrin is thinking…';
  $('status').textContent = text;
  $('stop').disabled = mode !== 'analyse' || !engine.busy;
}

function render({ animate = true } = {}) {
  view.show(current.fen, { lastMove: current.parent ? { from: current.from, to: current.to } : null, animate });
  renderMoveList($('moves'), tree, current, select);
  $('fen').value = current.fen;
  showPgn(pgnText());
  showClocks();
  showStatus();
  const inGame = mode === 'play' && !finished;
  $('takeback').disabled = mode === 'play' ? !inGame || !humanMoves().length : current === tree.root;
  $('draw').disabled = !inGame || tree.last().ply < 2;
  $('resign').disabled = !inGame || tree.last().ply < 2;
  $('abort').disabled = !inGame || tree.last().ply >= 2;
  if (reviewing) $('takeback').disabled = true;
  $('review').disabled = !canReview();
  showReview();
  document.body.dataset.mode = mode;
  document.body.classList.toggle('flipped', view.orientation === 'b');
}

function saveAll() {
  store.save({
    mode, human, headers, finished, strength, engineScore,
    control: $('control').value,
    settings: { colour: $('colour').value, control: $('control').value, strength: $('strength').value, threads: $('threads').value,
      'review-nodes': $('review-nodes').value },
    tree: tree.toJSON(), current: current.id, clocks: clocks ? clocks.toJSON(now()) : null,
    orientation: view.orientation, review,
  });
}

// ---- moving through the game

function select(node) {
  if (!node || node === current) return;
  current = node;
  render();
  saveAll();
  if (mode === 'analyse') analyseShown();
}

function step(where) {
  const target = {
    first: tree.root,
    back: current.parent,
    forward: current.children[0],
    last: mode === 'play' ? tree.last() : (() => { let n = current; while (n.children.length) n = n.children[0]; return n; })(),
  }[where];
  select(target);
}

function onMove(move) {
  if (!canMove()) { render(); return; }
  if (mode === 'analyse') {
    const node = tree.play(current, move);
    if (!node) { render(); return; }
    current = node;
    render();
    saveAll();
    analyseShown();
    return;
  }
  const node = tree.play(tree.last(), move);
  if (!node) { render(); return; }
  if (clocks) clocks.moved(human, now());
  current = node;
  afterMove();
}

function afterMove() {
  const end = ending(tree, tree.last());
  if (end) finish(end);
  else if (mode === 'play' && turnOf(tree.last()) !== human) engineMove();
  render();
  saveAll();
}

function finish(end) {
  finished = end;
  stopEngine();
  if (clocks) clocks.stop(now());
}

// ---- the engine

function engineName() {
  return 'Kestrin' + (strength === 'full' ? '' : ` ${strength}`);
}

function strengthLines(elo) {
  const limited = elo !== 'full';
  return [`setoption name UCI_LimitStrength value ${limited}`, ...(limited ? [`setoption name UCI_Elo value ${elo}`] : [])];
}

function threadCount() {
  const limit = navigator.hardwareConcurrency || 1;
  const n = Math.max(1, Math.min(limit, Number($('threads').value) || 1));
  $('threads').value = n;
  return n;
}

function positionLine(node) {
  const moves = tree.uciMoves(node);
  return `position fen ${tree.root.fen}` + (moves.length ? ' moves ' + moves.join(' ') : '');
}

function stopEngine() {
  clearTimeout(pendingMove);
  pendingMove = null;
  engine?.cancel();
}

// The time a player at this strength would take, below which a weakened engine does not move
// even when its smaller search is done: a share of its clock as a human spends it.
function humanTime(left, increment) {
  return Math.min(left / 10, left / 40 + 0.8 * increment);
}

function engineMove() {
  const node = tree.last();
  const side = turnOf(node);
  const started = now();
  let go;
  let hold = 0;
  if (control.movetime) {
    go = `go movetime ${control.movetime}`;
    hold = control.movetime;
  } else {
    const w = Math.max(1, Math.round(clocks.left('w', started))), b = Math.max(1, Math.round(clocks.left('b', started)));
    go = `go wtime ${w} btime ${b} winc ${control.increment} binc ${control.increment}`;
    hold = humanTime(side === 'w' ? w : b, control.increment);
  }
  if (strength === 'full') hold = 0;
  engine.search({
    setup: [...strengthLines(strength), 'setoption name MultiPV value 1', `setoption name Threads value ${threadCount()}`, positionLine(node)],
    go,
    onInfo(info) { if (info.multipv === 1 && info.score && !info.score.bound) engineScore = info.score.kind === 'mate' ? null : info.score.value; },
    onBest(uci) {
      const play = () => {
        pendingMove = null;
        if (mode !== 'play' || finished || tree.last() !== node || uci === '0000') return;
        const made = tree.play(node, { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
        if (!made) { message(`Kestrin played ${uci}, which is not legal here.`); return; }
        if (clocks) clocks.moved(side, now());
        if (current === node) current = made;
        afterMove();
      };
      const wait = started + hold - now();
      if (wait > 0) pendingMove = setTimeout(play, wait);
      else play();
    },
  });
  showStatus();
}

function analyseShown() {
  clearAnalysis();
  if (reviewing) { showStatus(); return; }
  const node = current;
  if (ending(tree, node) || new Chess(node.fen).moves().length === 0) {
    engine?.cancel();
    showStatus();
    return;
  }
  if (!engineReady) return;
  engine.search({
    setup: [...strengthLines('full'), 'setoption name MultiPV value 3', `setoption name Threads value ${threadCount()}`, positionLine(node)],
    go: 'go infinite',
    onInfo(info) {
      if (node !== current || !info.pv || info.score.bound) return;
      lines[info.multipv - 1] = { info, fen: node.fen };
      showLines();
      if (info.multipv === 1) {
        view.arrow(info.pv[0]);
        showEvalBar(whiteChances(info, node.fen));
      }
    },
    onBest() { showStatus(); },
  });
  showStatus();
}

// An info string the page did not ask for is the user's to read; a position or move the
// engine refused ends the search that was to follow it.
function onNote(text, search) {
  message('Kestrin: ' + text);
  if (search && /^(invalid fen|illegal move)/.test(text)) {
    engine.cancel();
    clearAnalysis();
    showStatus();
  }
}

// ---- the review

// A game to review: one that has ended, or the one analysed, with a move in it.
function canReview() {
  return engineReady && !reviewing && tree.root.children.length > 0 && (mode === 'analyse' || !!finished);
}

function showProgress(done, count) {
  $('review-progress').value = count ? done / count : 0;
  $('review-count').textContent = `${done} / ${count} positions`;
}

async function startReview() {
  if (!canReview()) return;
  clearReview();
  stopEngine();
  message('');
  const line = tree.mainline();
  const chess = new Chess(tree.root.fen);
  for (const n of line.slice(1)) chess.move({ from: n.from, to: n.to, promotion: n.uci[4] });
  const run = { driver: null, send: null, cancelled: false };
  reviewing = run;
  showProgress(0, line.length);
  render();
  run.send = await engine.lend((l) => run.driver.onLine(l));
  run.driver = new WorkerEngine(run.send);
  if (run.cancelled) { engine.reclaim(); return; }
  for (const l of [...strengthLines('full'), 'setoption name MultiPV value 1', `setoption name Threads value ${threadCount()}`]) run.send(l);
  let done = null;
  try {
    done = await reviewPageGame(chess, run.driver, { nodes: Number($('review-nodes').value) || 100000 },
      (i, n) => { if (!run.cancelled) showProgress(i, n); });
  } catch (error) {
    if (!run.cancelled) message('The review failed: ' + error.message);
  } finally {
    engine.reclaim();
  }
  if (run.cancelled) return;
  reviewing = null;
  // The main line is as it was: nothing could change it while the engine was lent.
  if (done && done.review) applyReview(line, done);
  render();
  saveAll();
  if (mode === 'analyse') analyseShown();
}

// The review under way ends; the search it is in stops, and what it found is dropped.
function cancelReview() {
  if (!reviewing) return;
  const run = reviewing;
  reviewing = null;
  run.cancelled = true;
  if (run.driver) { run.driver.cancel(); run.send('stop'); }
}

// The review's figures into the tree, as lichess annotates: [%eval] in every move's comment,
// the judged moves' NAG, the better move in words and its line as a variation.
function applyReview(line, done) {
  const undo = { notes: [], added: [] };
  line.slice(1).forEach((node, i) => {
    const move = done.game.moves[i];
    if (!move) return;
    undo.notes.push([node.id, node.comment, node.nags.slice()]);
    const value = move.commands.find(([n]) => n === 'eval');
    const judgement = done.review.moves[i].judgement;
    // the chess.js game had no comments: a judged move's comment is the review's words alone
    node.comment = [value ? `[%eval ${value[1]}]` : '', node.comment, judgement ? move.comment : ''].filter(Boolean).join(' ');
    if (!judgement) return;
    if (!node.nags.some((n) => /^\$[1-6]$/.test(n))) node.nags.unshift(`$${JudgementNags[judgement]}`);
    const before = done.positions[i];
    const better = before.pv[0] === before.best ? before.pv.slice(0, 8) : [before.best];
    // the first move of the line new to the tree carries the rest: removing it undoes the line
    let at = node.parent;
    let fresh = false;
    for (const uci of better) {
      const known = new Set(at.children);
      const next = tree.play(at, { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
      if (!next) break;
      if (!fresh && !known.has(next)) { undo.added.push(next.id); fresh = true; }
      at = next;
    }
  });
  const tags = done.game.tags.filter(([n]) => /^(White|Black)(Accuracy|ACPL)$/.test(n));
  review = { ids: line.map((n) => n.id), data: done.review, tags, undo };
}

// The review's annotations out of the tree, and the review gone.
function clearReview() {
  if (!review) return;
  for (const [id, comment, nags] of review.undo.notes) {
    const node = tree.find(id);
    if (node) { node.comment = comment; node.nags = nags; }
  }
  for (const id of review.undo.added) {
    const node = tree.find(id);
    if (!node) continue;
    if (tree.path(current).includes(node)) current = node.parent;
    tree.remove(node);
  }
  dropReview();
}

// The review forgotten, as when its game is replaced.
function dropReview() {
  review = null;
  graphPly = null;
  $('review-graph').replaceChildren();
}

const Plurals = { inaccuracy: 'inaccuracies', mistake: 'mistakes', blunder: 'blunders' };

function sideLine(name, s) {
  if (s.accuracy === null) return '';
  const counts = Object.entries(s.counts).map(([k, n]) => `${n} ${n === 1 ? k : Plurals[k]}`);
  return `<span class="side-${name.toLowerCase()}">${name}: <b>${s.accuracy.toFixed(1)}%</b> accuracy, ` +
    `<b>${Math.round(s.acpl)}</b> average centipawn loss · ${counts.join(', ')}</span>`;
}

// The review's part of the page: the progress bar while it runs, then the graph and the
// sides' figures; the graph's cursor on the move shown.
function showReview() {
  $('review-area').hidden = !reviewing && !review;
  document.body.classList.toggle('reviewing', !!reviewing || !!review);
  $('review-run').hidden = !reviewing;
  if (review && !tree.find(review.ids[review.ids.length - 1])) dropReview();
  if (!review) { $('review-summary').replaceChildren(); return; }
  if (!graphPly) {
    const sans = review.ids.slice(1).map((id) => tree.find(id)?.san ?? '');
    try {
      graphPly = mountEvalGraph($('review-graph'), review.data, (ply) => select(tree.find(review.ids[ply])), { sans });
      $('review-summary').innerHTML = sideLine('White', review.data.sides.w) + sideLine('Black', review.data.sides.b);
    } catch {
      // a stored review this page cannot read: the game stays, its graph goes
      dropReview();
      showReview();
      return;
    }
  }
  let node = current;
  while (node && !review.ids.includes(node.id)) node = node.parent;
  graphPly(node ? review.ids.indexOf(node.id) : 0);
}

// ---- the buttons

function gameHeaders() {
  const today = new Date();
  const date = [today.getFullYear(), today.getMonth() + 1, today.getDate()].map((n) => String(n).padStart(2, '0')).join('.');
  return { Event: 'Game in the browser', Site: location.host, Date: date,
    White: human === 'w' ? 'You' : engineName(), Black: human === 'w' ? engineName() : 'You' };
}

function newGame() {
  cancelReview();
  dropReview();
  stopEngine();
  store.clear();
  message('');
  mode = 'play';
  finished = null;
  engineScore = null;
  human = $('colour').value;
  strength = $('strength').value;
  control = parseControl($('control').value);
  clocks = control.movetime ? null : new Clocks(control);
  tree = new GameTree();
  current = tree.root;
  headers = gameHeaders();
  view.orient(human);
  clearAnalysis();
  engine.send('ucinewgame');
  afterMove();
}

// The moves of the human in the game, last first.
function humanMoves() {
  return tree.path(tree.last()).slice(1).filter((n) => n.colour === human).reverse();
}

function takeBack() {
  message('');
  if (mode === 'analyse') {
    if (current === tree.root) return;
    const gone = current;
    current = gone.parent;
    if (review && review.ids.includes(gone.id)) clearReview();
    tree.remove(gone);
    render();
    saveAll();
    analyseShown();
    $('status').textContent = `Took back ${gone.san}; analysing.`;
    return;
  }
  const mine = humanMoves()[0];
  if (!mine || finished) return;
  stopEngine();
  tree.remove(mine);
  current = tree.last();
  // Back at the start, the first move is free again.
  if (clocks && current === tree.root) clocks.stop(now());
  else if (clocks) clocks.resume(turnOf(current), now());
  clearAnalysis();
  render();
  saveAll();
}

function offerDraw() {
  if (mode !== 'play' || finished) return;
  // Late in the game and level, as the engine sees it: it takes the draw.
  if (tree.last().ply >= 60 && engineScore !== null && Math.abs(engineScore) <= 25) {
    finish({ result: '1/2-1/2', termination: 'draw by agreement', text: 'Kestrin accepts the draw.' });
    render();
    saveAll();
  } else {
    message('Kestrin declines the draw.');
  }
}

function resign() {
  if (mode !== 'play' || finished) return;
  finish({ result: human === 'w' ? '0-1' : '1-0', termination: 'resignation', text: `You resign: ${engineName()} wins.` });
  render();
  saveAll();
}

function abort() {
  if (mode !== 'play' || finished || tree.last().ply >= 2) return;
  finish({ result: '*', termination: 'abandoned', text: 'Game aborted.' });
  render();
  saveAll();
}

function flagFall(side) {
  // A side that runs out of time loses, unless the other cannot mate at all.
  const men = tree.last().fen.split(' ')[0].split('').filter((c) => /[pnbrqk]/i.test(c) && (c === c.toUpperCase()) === (side === 'b'));
  const cannotMate = men.every((c) => /k/i.test(c)) || (men.length === 2 && men.some((c) => /[nb]/i.test(c)));
  const who = side === human ? 'Your' : `${engineName()}'s`;
  if (cannotMate) finish({ result: '1/2-1/2', termination: 'time forfeit', text: `${who} time is up, but ${sideName[otherSide(side)]} cannot mate: draw.` });
  else finish({ result: side === 'w' ? '0-1' : '1-0', termination: 'time forfeit', text: `${who} time is up: ${sideName[otherSide(side)]} wins.` });
  render();
  saveAll();
}

function analyse() {
  const text = $('position-input').value.trim();
  message('');
  let loaded;
  if (looksLikeFen(text)) {
    const checked = checkFen(text);
    if (checked.error) { refuse('FEN: ' + checked.error); return; }
    loaded = { tree: new GameTree(checked.fen), headers: {}, result: '*' };
  } else if (!text) {
    refuse('Paste a FEN or a PGN first.');
    return;
  } else {
    try {
      loaded = readPgn(text);
    } catch (error) {
      refuse(error.message);
      return;
    }
  }
  cancelReview();
  dropReview();
  stopEngine();
  mode = 'analyse';
  finished = null;
  clocks = null;
  tree = loaded.tree;
  headers = { ...loaded.headers, Result: loaded.result };
  current = tree.last();
  render({ animate: false });
  saveAll();
  analyseShown();
}

// Bad input: the message, and nothing left running or shown of the position before.
function refuse(text) {
  message(text);
  if (mode === 'analyse') {
    engine?.cancel();
    clearAnalysis();
    showStatus();
  }
}

function copy(text, what) {
  navigator.clipboard.writeText(text).then(() => { $('status').textContent = `${what} copied.`; },
    () => { $('status').textContent = `The browser refused the clipboard: select the ${what} below.`; });
}

function restore() {
  const saved = store.load();
  if (!saved) return false;
  try {
    review = saved.review && Array.isArray(saved.review.ids) ? saved.review : null;
    for (const [key, value] of Object.entries(saved.settings || {})) {
      const e = $(key);
      if (!e) continue;
      // a control of the user's own (as "base+increment" in seconds) stays one to choose
      if (key === 'control' && parseControl(value) && ![...e.options].some((o) => o.value === value)) e.add(new Option(value, value));
      e.value = value;
    }
    mode = saved.mode === 'analyse' ? 'analyse' : 'play';
    human = saved.human === 'b' ? 'b' : 'w';
    headers = saved.headers || {};
    finished = saved.finished || null;
    strength = saved.strength || 'full';
    engineScore = saved.engineScore ?? null;
    control = parseControl(saved.control) || parseControl('180+2');
    tree = GameTree.fromJSON(saved.tree);
    current = tree.find(saved.current) || tree.last();
    clocks = saved.clocks ? Clocks.fromJSON(saved.clocks, now()) : null;
    // The clock that ran goes on once the engine is back: the page's loading is nobody's time.
    if (clocks && clocks.running) { resumeSide = clocks.running; clocks.stop(now()); }
    view.orient(saved.orientation || human);
    return true;
  } catch {
    store.clear();
    review = null;
    return false;
  }
}

function tick() {
  if (!clocks || finished || mode !== 'play') return;
  const side = clocks.flagged(now());
  if (side) {
    clocks.stop(now());
    clocks.time[side] = 0;
    flagFall(side);
    return;
  }
  showClocks();
}

function start() {
  for (const [id, action] of Object.entries({
    newgame: newGame, takeback: takeBack, draw: offerDraw, resign, abort, analyse,
    stop: () => { engine.cancel(); showStatus(); },
    first: () => step('first'), back: () => step('back'), forward: () => step('forward'), last: () => step('last'),
    flip: () => { view.orient(otherSide(view.orientation)); render({ animate: false }); saveAll(); },
    'copy-pgn': () => copy(pgnText(), 'PGN'),
    'copy-fen': () => copy(current.fen, 'FEN'),
    review: startReview,
    'review-cancel': () => { cancelReview(); render(); if (mode === 'analyse') analyseShown(); },
  })) $(id).onclick = action;
  for (const id of ['colour', 'control', 'strength', 'threads', 'review-nodes']) $(id).addEventListener('change', saveAll);
  document.addEventListener('keydown', (event) => {
    if (event.target.closest('input, textarea, select') || event.altKey || event.ctrlKey || event.metaKey) return;
    const where = { ArrowLeft: 'back', ArrowRight: 'forward', ArrowUp: 'first', Home: 'first', ArrowDown: 'last', End: 'last' }[event.key];
    if (!where) return;
    event.preventDefault();
    step(where);
  });
  addEventListener('pagehide', saveAll);

  const restored = restore();
  if (!restored) {
    human = $('colour').value;
    strength = $('strength').value;
    control = parseControl($('control').value);
    clocks = control.movetime ? null : new Clocks(control);
    headers = gameHeaders();
    view.orient(human);
  }
  showEvalBar(null);
  render({ animate: false });

  if (!self.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined') {
    $('isolation').hidden = false;
    $('status').textContent = 'The engine cannot run here: no SharedArrayBuffer.';
    return;
  }
  engine = createEngine('engine-worker.js', {
    onReady() {
      engineReady = true;
      $('threads').max = navigator.hardwareConcurrency || 1;
      engine.send('setoption name UCI_ShowWDL value true');
      document.body.dataset.engine = 'ready';
      if (resumeSide && clocks && !finished && mode === 'play') clocks.resume(resumeSide, now());
      resumeSide = null;
      render({ animate: false });
      if (mode === 'analyse') analyseShown();
      else if (!finished && turnOf(tree.last()) !== human) engineMove();
    },
    onFail(why) { $('status').textContent = 'The engine could not start: ' + why; },
    onNote,
  });
  setInterval(tick, 100);
  setInterval(() => { if (clocks && clocks.running && !finished) saveAll(); }, 1000);
}

start();
