// The engine in its Web Worker (engine-worker.js), one search at a time. A search is asked for
// with the lines that set it up and its "go"; a new search or cancel() stops the running one,
// whose later lines are then dropped, so nothing a caller sees belongs to a search it left.
//
//   const engine = createEngine(workerUrl, { onReady, onFail, onNote })
//   const s = engine.search({ setup: ['position ...'], go: 'go infinite', onInfo, onBest })
//     onInfo(info, s)  each "info" line with a score, parsed (see parseInfo)
//     onBest(move, s)  the bestmove in UCI ('0000' when there was none)
//   engine.cancel()    stops the running search; its bestmove is dropped
//   engine.send(line)  any other UCI line
//   onNote(text, s)    an "info string" line's text, with the search it came during (or null)
//   await engine.lend(onLine) -> send   the engine to another driver (the review): once the
//     search under way has ended, every line goes to onLine and send reaches the worker;
//     searches and lines asked for meanwhile wait, and so does a second lend
//   engine.reclaim()   the engine back (or on to the next borrower); what waited starts

export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; ++i) {
    const w = words[i];
    if (w === 'pv') { info.pv = words.slice(i + 1); break; }
    if (w === 'score') {
      info.score = { kind: words[i + 1], value: Number(words[i + 2]) };
      i += 2;
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.score.bound = words[++i];
    } else if (w === 'wdl') {
      info.wdl = [Number(words[i + 1]), Number(words[i + 2]), Number(words[i + 3])];
      i += 3;
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(w)) {
      info[w] = Number(words[++i]);
    }
  }
  info.multipv = info.multipv || 1;
  return info;
}

export function createEngine(workerUrl, { onReady = () => {}, onFail = () => {}, onNote = () => {} } = {}) {
  const worker = new Worker(workerUrl);
  let running = null;  // the search the engine is doing
  let next = null;     // the one to start when it has ended
  let lent = null;     // the borrower's onLine while the engine is lent
  let lending = null;  // the lend waiting for the running search to end
  const borrowers = []; // lends waiting for the engine to come back
  const held = [];     // lines sent while lent
  const post = (line) => worker.postMessage(line);
  const send = (line) => { if (lent || lending) held.push(line); else post(line); };

  function begin(s) {
    running = s;
    for (const line of s.setup) post(line);
    post(s.go);
  }

  function onLine(line) {
    if (lent) { lent(line); return; }
    if (line.startsWith('info string ')) onNote(line.slice(12), running && !running.dropped ? running : null);
    else if (line.startsWith('info ') && / score /.test(line)) {
      if (running && !running.dropped) running.onInfo?.(parseInfo(line), running);
    } else if (line.startsWith('bestmove')) {
      const done = running;
      running = null;
      if (lending) { const take = lending; lending = null; take(); }
      else if (next) { const s = next; next = null; begin(s); }
      if (done && !done.dropped) done.onBest?.(line.split(/\s+/)[1] || '0000', done);
    } else if (line === 'uciok') onReady();
  }

  worker.onerror = (event) => onFail(event.message || 'its script did not load');
  worker.onmessage = (event) => {
    if (event.data.line !== undefined) onLine(event.data.line);
    else if (event.data.failed) onFail(event.data.failed);
    else if (event.data.error) console.warn('engine: ' + event.data.error);
  };
  send('uci');

  return {
    send,
    search(s) {
      if (next) next.dropped = true;
      if (lent || lending) {
        next = s;
      } else if (running) {
        running.dropped = true;
        next = s;
        send('stop');
      } else {
        begin(s);
      }
      return s;
    },
    cancel() {
      if (next) next.dropped = true;
      next = null;
      if (running && !running.dropped) {
        running.dropped = true;
        send('stop');
      }
    },
    lend(onLine) {
      if (next) next.dropped = true;
      next = null;
      return new Promise((resolve) => {
        const take = () => { lent = onLine; resolve(post); };
        if (lent || lending) borrowers.push(take);
        else if (running) {
          if (!running.dropped) { running.dropped = true; post('stop'); }
          lending = take;
        } else take();
      });
    },
    reclaim() {
      lent = null;
      if (borrowers.length) { borrowers.shift()(); return; }
      for (const line of held.splice(0)) post(line);
      if (next && !running) { const s = next; next = null; begin(s); }
    },
    // a search is under way that has not been left
    get busy() { return (running !== null && !running.dropped) || next !== null; },
  };
}
