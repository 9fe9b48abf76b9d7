// What survives a reload: the game, the settings and the move shown, as one JSON record in
// the browser's local storage. A record that cannot be read is dropped, never trusted.
//
//   load() -> the saved record or null;  save(record);  clear()
const Key = 'kestrin.page';

export function load(storage = globalThis.localStorage) {
  try {
    const text = storage?.getItem(Key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

export function save(record, storage = globalThis.localStorage) {
  try {
    storage?.setItem(Key, JSON.stringify(record));
  } catch {
    // a full or refused storage costs the reload, not the game
  }
}

export function clear(storage = globalThis.localStorage) {
  try { storage?.removeItem(Key); } catch { /* as above */ }
}
