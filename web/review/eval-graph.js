// The review's evaluation graph: White's winning chances (expected score from the WDL figures)
// after every ply as an SVG area, judged moves marked, a click on it naming the ply. How the
// page mounts it, under the board:
//   import { mountEvalGraph } from './review/eval-graph.js';
//   mountEvalGraph(document.querySelector('#review-area'), done.review, (ply) => goToPly(ply));
// ply 0 is the start position, ply k the position after the k-th move. renderEvalGraph gives
// the SVG text alone (no DOM), for tests and for pages that place it themselves.

const Colours = { inaccuracy: '#56b4e9', mistake: '#e69f00', blunder: '#e0403a' };

function escape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

// review: judgeGame's { whitePct, moves }; sans: the moves' SAN for the marks' titles.
export function renderEvalGraph(review, { width = 600, height = 120, sans = [] } = {}) {
  const points = review.whitePct;
  const n = Math.max(1, points.length - 1);
  const x = (ply) => ((ply / n) * width).toFixed(1);
  const y = (pct) => ((1 - pct / 100) * height).toFixed(1);
  const line = points.map((p, ply) => `${x(ply)},${y(p)}`).join(' ');
  const marks = review.moves.map((m, i) => {
    if (!m.judgement) return '';
    const ply = i + 1;
    const title = `${Math.floor(i / 2) + 1}${m.side === 'w' ? '.' : '...'} ${sans[i] ?? ''} ${m.judgement}`;
    return `<circle class="eval-mark ${m.judgement}" data-ply="${ply}" cx="${x(ply)}" cy="${y(points[ply])}" r="4" ` +
      `fill="${Colours[m.judgement]}"><title>${escape(title)}</title></circle>`;
  }).join('');
  return `<svg id="eval-graph" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" ` +
    `width="${width}" height="${height}" data-plies="${n}" role="img" aria-label="White's winning chances by move">` +
    `<rect width="${width}" height="${height}" fill="#333"/>` +
    `<polygon points="0,${height} ${line} ${x(n)},${height}" fill="#eee"/>` +
    `<line x1="0" y1="${height / 2}" x2="${width}" y2="${height / 2}" stroke="#888" stroke-dasharray="4 3"/>` +
    `<polyline class="eval-line" points="${line}" fill="none" stroke="#999"/>` +
    `<line class="eval-cursor" x1="0" y1="0" x2="0" y2="${height}" stroke="#c33" visibility="hidden"/>` +
    `${marks}</svg>`;
}

// The ply nearest a click at clientX on the drawn graph.
export function plyAt(svg, clientX) {
  const box = svg.getBoundingClientRect();
  const n = Number(svg.dataset.plies);
  return Math.max(0, Math.min(n, Math.round(((clientX - box.left) / box.width) * n)));
}

// Draws the graph into container (its old content replaced) and calls onPly(ply) on a click;
// returns setPly(ply), which moves the graph's cursor to the ply the board shows.
export function mountEvalGraph(container, review, onPly, options = {}) {
  container.innerHTML = renderEvalGraph(review, options);
  const svg = container.querySelector('#eval-graph');
  const cursor = svg.querySelector('.eval-cursor');
  const width = Number(svg.getAttribute('width'));
  const n = Number(svg.dataset.plies);
  svg.addEventListener('click', (event) => {
    const mark = event.target.closest && event.target.closest('.eval-mark');
    onPly(mark ? Number(mark.dataset.ply) : plyAt(svg, event.clientX));
  });
  return (ply) => {
    const at = ((ply / n) * width).toFixed(1);
    cursor.setAttribute('x1', at);
    cursor.setAttribute('x2', at);
    cursor.setAttribute('visibility', 'visible');
  };
}

// The move list's words for a judged move: its NAG symbol and the better move's comment.
export function moveListNote(review, game, ply) {
  const m = review.moves[ply - 1];
  if (!m || !m.judgement) return null;
  const symbol = { inaccuracy: '?!', mistake: '?', blunder: '??' }[m.judgement];
  return { symbol, comment: game.moves[ply - 1].comment };
}
