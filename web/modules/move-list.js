// The move list of a game tree (game-tree.js) as lichess's analysis shows it: the main line
// in numbered rows, each comment and variation on its own line below the move it follows,
// variations inside them in parentheses. Every move is a button-like span; the current one is
// marked. A comment's [%...] commands (a review's [%eval], a clock's [%clk]) are the PGN's,
// not the reader's: they are left out. Browser only (any document).
//
//   renderMoveList(element, tree, current, onSelect)   onSelect(node) when a move is clicked
import { moveNumber, nagGlyph } from './game-tree.js';

const readable = (comment) => (comment || '').replace(/\[%[^\]]*\]/g, '').replace(/\s+/g, ' ').trim();

export function renderMoveList(element, tree, current, onSelect) {
  const doc = element.ownerDocument;
  const make = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const moveSpan = (node, withNumber) => {
    const span = make('span', 'move' + (node === current ? ' current' : ''));
    span.dataset.id = node.id;
    if (withNumber || node.colour === 'w') span.append(make('span', 'number', `${moveNumber(node)}${node.colour === 'w' ? '.' : '...'}`));
    span.append(doc.createTextNode(node.san));
    if (node.nags.length) span.append(make('span', 'nag', node.nags.map(nagGlyph).join('')));
    if (node === current) span.setAttribute('aria-current', 'true');
    return span;
  };

  // A variation inline: its moves, comments, and its own variations in parentheses.
  const inline = (into, first) => {
    let node = first;
    let numbered = true;
    for (;;) {
      into.append(moveSpan(node, numbered), ' ');
      numbered = false;
      if (readable(node.comment)) { into.append(make('span', 'comment', readable(node.comment)), ' '); numbered = true; }
      if (!node.children.length) break;
      const [main, ...others] = node.children;
      for (const v of others) {
        into.append('(');
        inline(into, v);
        into.append(') ');
        numbered = true;
      }
      node = main;
    }
  };

  // The main line in rows of three cells, number, White's move and Black's, as lichess's
  // column view has it; a comment or a variation closes a row, and a row that then opens
  // with Black's move has "…" for White's.
  const list = make('div', 'mainline');
  if (readable(tree.root.comment)) list.append(make('div', 'comment block', readable(tree.root.comment)));
  let row = null;
  for (let node = tree.root; node.children.length;) {
    const [main, ...others] = node.children;
    if (!row || main.colour === 'w') {
      row = make('div', 'row');
      row.append(make('span', 'number', String(moveNumber(main))));
      if (main.colour === 'b') row.append(make('span', 'filler', '…'));
      list.append(row);
    }
    const cell = moveSpan(main, false);
    cell.querySelector('.number')?.remove();
    row.append(cell);
    if (readable(main.comment) || others.length) row = null;
    if (readable(main.comment)) list.append(make('div', 'comment block', readable(main.comment)));
    for (const v of others) {
      const block = make('div', 'variation');
      inline(block, v);
      list.append(block);
    }
    node = main;
  }
  element.replaceChildren(...(list.childElementCount ? [list] : []));
  element.onclick = (event) => {
    const span = event.target.closest('.move');
    if (span) onSelect(tree.find(Number(span.dataset.id)));
  };
  const shown = element.querySelector('.current');
  if (shown) {
    // only the list scrolls, never the page
    const top = shown.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop;
    if (top < element.scrollTop || top > element.scrollTop + element.clientHeight - shown.offsetHeight) {
      element.scrollTop = top - element.clientHeight / 2;
    }
  }
}
