// The board: cm-chessboard with what a player looks for on it: the last move, a king in
// check, the legal targets of the man picked up (tap-tap or drag), the promotion dialog and
// the engine's best move as an arrow. Browser only.
//
//   const view = createBoardView(element, { canMove(square), onMove({ from, to, promotion }) })
//   view.show(fen, { lastMove: { from, to }, animate })   the position and its marks
//   view.arrow(uciMove | null)                             the best-move arrow
//   view.orientation / view.flip() / view.orient('w' | 'b')
import { Chess } from '../node_modules/chess.js/dist/esm/chess.js';
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from '../node_modules/cm-chessboard/src/Chessboard.js';
import { Markers } from '../node_modules/cm-chessboard/src/extensions/markers/Markers.js';
import { Arrows } from '../node_modules/cm-chessboard/src/extensions/arrows/Arrows.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE }
  from '../node_modules/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';

const LastMove = { class: 'marker-last-move', slice: 'markerSquare' };
const Check = { class: 'marker-check', slice: 'markerSquare' };
const BestMove = { class: 'arrow-best' };

export function createBoardView(element, { canMove, onMove }) {
  let fen = new Chess().fen();
  const board = new Chessboard(element, {
    position: fen,
    assetsUrl: './node_modules/cm-chessboard/assets/',
    style: { animationDuration: 150, cssClass: 'default' },
    extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: Arrows }, { class: PromotionDialog }],
  });

  function input(event) {
    const rules = new Chess(fen);
    if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
      const piece = rules.get(event.squareFrom);
      if (!piece || piece.color !== rules.turn() || !canMove(event.squareFrom)) return false;
      board.addLegalMovesMarkers(rules.moves({ square: event.squareFrom, verbose: true }));
      return true;
    }
    if (event.type === INPUT_EVENT_TYPE.moveInputCanceled || event.type === INPUT_EVENT_TYPE.moveInputFinished) {
      board.removeLegalMovesMarkers();
      return true;
    }
    if (event.type !== INPUT_EVENT_TYPE.validateMoveInput) return true;
    board.removeLegalMovesMarkers();
    const legal = rules.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
    if (!legal.length) return false;
    if (legal[0].promotion) {
      // The pawn waits on its new square while the player chooses; a cancel puts it back.
      board.showPromotionDialog(event.squareTo, rules.turn() === 'w' ? COLOR.white : COLOR.black, (choice) => {
        if (choice.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
          onMove({ from: event.squareFrom, to: event.squareTo, promotion: choice.piece.charAt(1) });
        } else {
          board.setPosition(fen, false);
        }
      });
      return true;
    }
    // after the board has finished its own move
    setTimeout(() => onMove({ from: event.squareFrom, to: event.squareTo }));
    return true;
  }
  board.enableMoveInput(input);

  return {
    show(newFen, { lastMove = null, animate = true } = {}) {
      fen = newFen;
      board.setPosition(fen, animate);
      board.removeMarkers(LastMove);
      board.removeMarkers(Check);
      if (lastMove) {
        board.addMarker(LastMove, lastMove.from);
        board.addMarker(LastMove, lastMove.to);
      }
      const rules = new Chess(fen);
      if (rules.inCheck()) board.addMarker(Check, rules.findPiece({ type: 'k', color: rules.turn() })[0]);
    },
    arrow(uci) {
      board.removeArrows();
      if (uci && uci.length >= 4) board.addArrow(BestMove, uci.slice(0, 2), uci.slice(2, 4));
    },
    get orientation() { return board.getOrientation() === COLOR.white ? 'w' : 'b'; },
    orient(side) { board.setOrientation(side === 'w' ? COLOR.white : COLOR.black); },
  };
}
