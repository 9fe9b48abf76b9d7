// The host's half of the engine's input ring (src/shell/input.cpp): lines are copied into the
// ring in the wasm heap and published by advancing its head word, which wakes the engine's
// thread from its Atomics wait. Loaded by Node (require) and by the page's worker
// (importScripts).
(function (root) {
  'use strict';
  const ClosedBit = 0x80000000;
  const CountMask = 0x7fffffff;

  function kestrinInput(module) {
    const base = module._kestrinInputRing();
    const ringBytes = module._kestrinInputRingBytes();
    const heap32 = module.HEAP32, heapU8 = module.HEAPU8;  // fixed memory: the views stay valid
    const headIndex = base >> 2, tailIndex = headIndex + 1, bytesAt = base + 8;
    const encoder = new TextEncoder();
    let backlog = [];  // bytes the ring had no room for yet, in order
    let closing = false, retry = null;

    function flush() {
      retry = null;
      while (backlog.length > 0) {
        const head = Atomics.load(heap32, headIndex) >>> 0;
        const tail = Atomics.load(heap32, tailIndex) >>> 0;
        const written = head & CountMask;
        const room = ringBytes - ((written - tail) & CountMask);
        if (room === 0) break;
        const chunk = backlog[0];
        const n = Math.min(room, chunk.length);
        for (let i = 0; i < n; ++i) heapU8[bytesAt + ((written + i) % ringBytes)] = chunk[i];
        Atomics.store(heap32, headIndex, (written + n) & CountMask);
        Atomics.notify(heap32, headIndex);
        if (n === chunk.length) backlog.shift(); else backlog[0] = chunk.subarray(n);
      }
      // A full ring empties as the engine reads, which it tells no one: look again soon, and
      // only while something is waiting to go in.
      if (backlog.length > 0) { retry = setTimeout(flush, 2); return; }
      if (closing) {
        Atomics.or(heap32, headIndex, ClosedBit | 0);
        Atomics.notify(heap32, headIndex);
      }
    }

    function write(bytes) {
      if (closing || bytes.length === 0) return;
      backlog.push(bytes);
      if (retry === null) flush();
    }

    return {
      // One line, without its newline.
      send(line) { write(encoder.encode(line + '\n')); },
      // Raw bytes as they came (a Uint8Array): the engine finds the line ends itself, by the
      // native rule, so LF and CR LF end a line and a lone CR stays in it.
      write,
      // End of input, after every line sent: the engine reads it as a closed pipe and quits.
      close() {
        closing = true;
        if (retry === null) flush();
      },
    };
  }

  if (typeof module !== 'undefined' && module.exports) module.exports = { kestrinInput };
  else root.kestrinInput = kestrinInput;
})(this);
