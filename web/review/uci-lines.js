// Reading the engine's answer to one search from its UCI lines: the last scored line's score,
// WDL and principal variation, and the best move. Shared by the native driver and the page's
// worker driver.

export function goCommand(limit) {
  if (limit.depth) return `go depth ${limit.depth}`;
  if (limit.movetime) return `go movetime ${limit.movetime}`;
  return `go nodes ${limit.nodes}`;
}

// Folds one line into the search's state; returns true once the search is over.
export function readSearchLine(state, line) {
  if (line.startsWith('bestmove')) {
    const best = line.split(/\s+/)[1];
    state.best = best && best !== '0000' && best !== '(none)' ? best : null;
    return true;
  }
  if (!line.startsWith('info') || line.includes(' multipv ') && !line.includes(' multipv 1 ')) return false;
  const words = line.split(/\s+/);
  const at = words.indexOf('score');
  if (at < 0) return false;
  if (words[at + 1] === 'cp') state.score = { cp: Number(words[at + 2]) };
  else if (words[at + 1] === 'mate') state.score = { mate: Number(words[at + 2]) };
  else return false;
  const wdl = words.indexOf('wdl');
  state.wdl = wdl > 0 ? words.slice(wdl + 1, wdl + 4).map(Number) : null;
  const pv = words.indexOf('pv');
  state.pv = pv > 0 ? words.slice(pv + 1) : [];
  return false;
}

// The finished search, or null when the engine said nothing usable.
export function searchResult(state) {
  if (!state.score || !state.wdl) return null;
  return { score: state.score, wdl: state.wdl, best: state.best, pv: state.pv.length ? state.pv : state.best ? [state.best] : [] };
}
