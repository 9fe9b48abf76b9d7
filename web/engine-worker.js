// The engine in a Web Worker: the page posts UCI lines, the worker posts back each line the
// engine prints. The engine's own thread is a pthread below this one, so this worker stays free
// to take messages while the engine searches.
importScripts('kestrin-input.js', 'kestrin.js');

let input = null;
const early = [];  // lines posted before the module had loaded

createKestrin({
  // The pthreads load the engine's script by this address: a worker has no currentScript.
  mainScriptUrlOrBlob: new URL('kestrin.js', self.location.href).href,
  onLine(text) { for (const line of text.split('\n')) postMessage({ line }); },
  printErr(text) { postMessage({ error: text }); },
}).then((module) => {
  input = kestrinInput(module);
  for (const line of early) input.send(line);
  early.length = 0;
}, (error) => postMessage({ failed: String(error) }));

onmessage = (event) => {
  if (input) input.send(event.data);
  else early.push(event.data);
};
