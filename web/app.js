// The page: play against the engine or analyse a position. chess.js keeps the game and makes the
// SAN; cm-chessboard draws it; the engine runs in engine-worker.js and speaks UCI.
import { Chess } from './node_modules/chess.js/dist/esm/chess.js';
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './node_modules/cm-chessboard/src/Chessboard.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE }
  from './node_modules/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';

const $ = (id) => document.getElementById(id);
const StartFen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

let game = new Chess();
let startFen = StartFen;
let mode = 'play';   // or 'analyse'
let human = 'w';
let worker = null;

// One search at a time: a new one first stops the running one and starts at its bestmove, whose
// move is then dropped.
let running = null;  // { kind, fen, lines: [] } of the search the engine is doing
let next = null;     // the search to start when the running one has ended

const board = new Chessboard($('board'), {
  position: StartFen,
  assetsUrl: './node_modules/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  extensions: [{ class: PromotionDialog }],
});

function send(line) { worker.postMessage(line); }

function positionCommand() {
  const moves = game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
  return `position fen ${startFen}` + (moves.length ? ' moves ' + moves.join(' ') : '');
}

function search(kind, go) {
  const request = { kind, go, position: positionCommand(), fen: game.fen(), lines: [] };
  if (running) {
    next = request;
    send('stop');
  } else {
    begin(request);
  }
}

function begin(request) {
  running = request;
  // Analysis is always at full strength; a game at the strength chosen for it.
  const elo = request.kind === 'move' ? $('strength').value : 'full';
  send(`setoption name UCI_LimitStrength value ${elo !== 'full'}`);
  if (elo !== 'full') send(`setoption name UCI_Elo value ${elo}`);
  send(`setoption name MultiPV value ${request.kind === 'analysis' ? 3 : 1}`);
  send(`setoption name Threads value ${threadCount()}`);
  send(request.position);
  send(request.go);
  $('status').textContent = request.kind === 'analysis' ? 'Analysing…' : 'Kestrin is thinking…';
}

function stopSearch() {
  next = null;
  if (running) send('stop');
}

function threadCount() {
  const limit = navigator.hardwareConcurrency || 1;
  const n = Math.max(1, Math.min(limit, Number($('threads').value) || 1));
  $('threads').value = n;
  return n;
}

// A pv of UCI moves as SAN from the position it was searched in, as far as chess.js follows it.
function sanLine(fen, uciMoves) {
  const line = new Chess(fen);
  const san = [];
  for (const m of uciMoves) {
    try {
      san.push(line.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] }).san);
    } catch {
      break;
    }
  }
  return san.join(' ');
}

// Scores are the side to move's; shown as White's.
function scoreText(kind, value, fen) {
  const sign = fen.split(' ')[1] === 'w' ? 1 : -1;
  if (kind === 'mate') return `#${sign * value}`;
  const pawns = (sign * value) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

function onInfo(line) {
  const words = line.split(' ');
  const at = (w) => words.indexOf(w);
  if (at('pv') < 0 || at('score') < 0 || !running) return;
  const k = at('multipv') >= 0 ? Number(words[at('multipv') + 1]) : 1;
  const score = scoreText(words[at('score') + 1], Number(words[at('score') + 2]), running.fen);
  const depth = words[at('depth') + 1];
  running.lines[k - 1] = `${score}  depth ${depth}  ${sanLine(running.fen, words.slice(at('pv') + 1).filter(Boolean))}`;
  const list = $('lines');
  list.replaceChildren(...running.lines.filter(Boolean).map((text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  }));
}

function onBestMove(line) {
  const finished = running;
  running = null;
  if (next) {
    const request = next;
    next = null;
    begin(request);
    return;
  }
  if (!finished) return;
  $('status').textContent = finished.kind === 'analysis' ? 'Analysis stopped.' : '';
  const move = line.split(' ')[1];
  if (finished.kind === 'move' && finished.fen === game.fen() && move && move !== '0000') {
    game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    showGame();
  }
}

function onEngineLine(line) {
  if (line.startsWith('info string')) console.info('engine: ' + line);
  else if (line.startsWith('info ')) onInfo(line);
  else if (line.startsWith('bestmove')) onBestMove(line);
  else if (line === 'uciok') {
    $('threads').max = navigator.hardwareConcurrency || 1;
    $('status').textContent = 'Ready.';
  }
}

function result() {
  if (!game.isGameOver()) return '*';
  if (!game.isCheckmate()) return '1/2-1/2';
  return game.turn() === 'w' ? '0-1' : '1-0';
}

function showGame() {
  board.setPosition(game.fen(), true);
  if (mode === 'play') game.setHeader('Result', result());
  $('pgn').textContent = game.pgn();
  if (game.isGameOver()) {
    $('status').textContent = game.isCheckmate() ? 'Checkmate.' : 'Draw.';
    return;
  }
  if (mode === 'play' && game.turn() !== human) search('move', `go movetime ${$('movetime').value}`);
  if (mode === 'analyse') search('analysis', 'go infinite');
}

function onMoveInput(event) {
  if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
    const piece = game.get(event.squareFrom);
    return !!piece && piece.color === game.turn() && (mode === 'analyse' || game.turn() === human);
  }
  if (event.type !== INPUT_EVENT_TYPE.validateMoveInput) return true;
  const legal = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
  if (!legal.length) return false;
  if (legal[0].promotion) {
    // The pawn stays on the board's new square while the player chooses; a cancel puts it back.
    board.showPromotionDialog(event.squareTo, game.turn() === 'w' ? COLOR.white : COLOR.black, (choice) => {
      if (choice.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
        game.move({ from: event.squareFrom, to: event.squareTo, promotion: choice.piece.charAt(1) });
      }
      showGame();
    });
    return true;
  }
  game.move({ from: event.squareFrom, to: event.squareTo });
  setTimeout(showGame);  // after the board has finished its own move
  return true;
}

function gameHeaders() {
  const today = new Date();
  const date = [today.getFullYear(), today.getMonth() + 1, today.getDate()]
    .map((n) => String(n).padStart(2, '0')).join('.');
  const strength = $('strength').value;
  const engine = 'Kestrin' + (strength === 'full' ? '' : ` (Elo ${strength})`);
  game.setHeader('Event', 'Game in the browser');
  game.setHeader('Site', location.host);
  game.setHeader('Date', date);
  game.setHeader('White', human === 'w' ? 'You' : engine);
  game.setHeader('Black', human === 'w' ? engine : 'You');
}

function newGame() {
  mode = 'play';
  stopSearch();
  game = new Chess();
  startFen = StartFen;
  human = $('colour').value;
  board.setOrientation(human === 'w' ? COLOR.white : COLOR.black);
  gameHeaders();
  $('lines').replaceChildren();
  send('ucinewgame');
  showGame();
}

function takeBack() {
  mode = 'play';
  stopSearch();
  game.undo();
  if (game.turn() !== human) game.undo();
  showGame();
}

function analyse() {
  const text = $('position-input').value.trim();
  const loaded = new Chess();
  try {
    if (text.split('/').length === 8 && !text.includes('[')) loaded.load(text);
    else loaded.loadPgn(text);
  } catch (error) {
    $('status').textContent = 'Neither a FEN nor a PGN: ' + error.message;
    return;
  }
  // The game from its first position, so that the engine sees the moves that led here.
  const moves = loaded.history();
  startFen = loaded.getHeaders().FEN || (moves.length ? StartFen : loaded.fen());
  game = new Chess(startFen);
  for (const [key, value] of Object.entries(loaded.getHeaders())) {
    if (key !== 'FEN' && key !== 'SetUp') game.setHeader(key, value);
  }
  for (const san of moves) game.move(san);
  mode = 'analyse';
  $('lines').replaceChildren();
  showGame();
}

function startEngine() {
  if (!self.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined') {
    $('isolation').hidden = false;
    $('status').textContent = 'The engine cannot run here: no SharedArrayBuffer.';
    return;
  }
  worker = new Worker('engine-worker.js');
  const failed = (why) => { $('status').textContent = 'The engine could not start: ' + why; };
  worker.onerror = (event) => failed(event.message || 'its script did not load');
  worker.onmessage = (event) => {
    if (event.data.line !== undefined) onEngineLine(event.data.line);
    else if (event.data.failed) failed(event.data.failed);
    else if (event.data.error) console.warn('engine: ' + event.data.error);
  };
  send('uci');
  board.enableMoveInput(onMoveInput);
  $('newgame').onclick = newGame;
  $('takeback').onclick = takeBack;
  $('flip').onclick = () => board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white);
  $('analyse').onclick = analyse;
  $('stop').onclick = stopSearch;
  $('copy-pgn').onclick = () => navigator.clipboard.writeText(game.pgn()).then(
    () => { $('status').textContent = 'PGN copied.'; },
    () => { $('status').textContent = 'The browser refused the clipboard: select the PGN below.'; });
  $('strength').onchange = () => { if (mode === 'play') gameHeaders(); };
  gameHeaders();
  showGame();
}

startEngine();
