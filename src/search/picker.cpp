// The staged move picker: generation is lazy so that an early cut-off costs no quiet-move
// generation. Legality is tested on the board as it stands, without making the move, for
// all but the special moves.
#include "search/picker.h"

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "search/history.h"
#include "search/worker.h"
#include "search/shared.h"

namespace {

// Each stage below StageBadCaptures names its successor before trying a move, so the next nextMove
// call resumes past it. StageEvasions stands apart: initMovePicker sets it for a side in check,
// and no stage leads into or out of it.
enum Stage : int {
    StageHash = 0,
    StageGenerateCaptures = 1,
    StageCaptures = 2,
    StageKiller1 = 3,
    StageKiller2 = 4,
    StageGenerateQuiets = 5,
    StageQuiets = 6,
    StageBadCaptures = 7,
    StageEvasions = 8
};

// Bands for sorting evasions: the hash move, good tacticals around 4000, killers at 4 and 3,
// quiets, then bad tacticals around -28000. History is halved on reaching 16384, so a quiet with
// 16383 gets -7617, below the killers, and one with 0 gets -24000, still above a losing capture.
// Capture order values must stay small beside these offsets.
constexpr int EvasionHashScore = 32766;
constexpr int GoodTacticalBonus = 4000;
constexpr int BadTacticalPenalty = 28000;
constexpr int HistoryOffset = 24000;
constexpr int FullRatio = 16384;

inline int historyScoreOf(Worker& w, Move m) { return historySlot(w.pos, w.history.score, m); }

// Share of tries that cut off, scaled to FullRatio: 1 cutoff in 4 tries gives 4096. Tries start at
// 1 and are halved rounding up, so the divisor is not zero; counts stay at or below 16383, so the
// product fits an int.
inline int historyRatioOf(Worker& w, Move m) {
    return historySlot(w.pos, w.history.cutoffs, m) * FullRatio / historySlot(w.pos, w.history.tries, m);
}

// A stored move (hash move or killer) that fits the position and keeps the king safe.
template <Colour Us> bool storedMoveFits(Position& pos, Move m) {
    // The order matters: isLegalMove expects a pseudo-legal move, so isValidMove has to pass
    // first.
    return m != NoMove && isValidMove<Us>(pos, m) && isLegalMove<Us>(pos, m);
}

}  // namespace

// Grows a sorted tail from the back, sinking each earlier move into it. The sentinel overwrites
// scores[n], so sorting only a prefix loses the score that follows it.
void sortMoves(int n, Move* moves, int* scores) {
    scores[n] = NoScore;  // sentinel: no score is lower, so the inner loop needs no bound
    for (int i = n - 2; i >= 0; i--) {
        Move m = moves[i];
        int s = scores[i];
        int j = i;
        // The strict comparison keeps equal scores in their old order: 3, 5, 5 becomes 5, 5, 3
        // with the two fives unswapped.
        while (scores[j + 1] > s) {
            moves[j] = moves[j + 1];
            scores[j] = scores[j + 1];
            j++;
        }
        moves[j] = m;
        scores[j] = s;
    }
}

// The victim counts six times the mover, so the victim decides first and a lower mover breaks
// ties: victim ordinal 3 taken by ordinal 1 gives 18 - 1 + 5 = 22. A capturing promotion is scored
// as a capture, whatever it promotes to.
int captureOrderValue(Move m) {
    if (m & MaskCaptured) return 6 * pieceOrdinal[moveCaptured(m)] - pieceOrdinal[moveType(m)] + 5;
    return pieceOrdinal[movePromotion(m)] - 5;
}

// The cheap tests come first, so see runs only for a capture by a dearer man or a plain queen
// promotion. Underpromotions count as bad even when they capture.
template <Colour Us> int isGoodTactical(const Position& pos, Move m) {
    int promotion = movePromotion(m);
    if (promotion != 0 && promotion != Queen) return 0;
    int captured = moveCaptured(m);
    if (captured != 0 && exchangeValue[captured] >= exchangeValue[moveType(m)]) return 1;
    if (captured != 0 && promotion != 0) return 1;
    return see<Us>(pos, m) >= 0 ? 1 : 0;
}

// The picker asks this only in the stages for a side not in check; evasions are handed out without
// it.
template <Colour Us> int isLegalMove(Position& pos, Move m) { return isLegalOutOfCheck<Us>(pos, m); }

template <Colour Us>
int initMovePicker(Worker& w, Move hashMove, int ply, MovePicker& picker, bool inCheck, Move* moves, int* scores) {
    Position& pos = w.pos;
    picker.hashMove = hashMove;
    // Beyond the killer tables a node simply has no killers.
    bool killerPly = ply >= 0 && ply < MaxKillerPly;
    picker.killer1 = killerPly ? w.history.killer1[ply] : NoMove;
    picker.killer2 = killerPly ? w.history.killer2[ply] : NoMove;
    picker.historyRatio = FullRatio;
    picker.badCount = 0;
    if (!inCheck) {
        picker.stage = StageHash;
        picker.count = 0;
        picker.index = 0;
        return 0;
    }
    picker.stage = StageEvasions;
    picker.count = genEvasions<Us>(pos, moves);
    picker.index = 0;
    // One evasion or none needs no order. The picker is still ready: nextMove gives the single
    // move, then NoMove.
    if (picker.count <= 1) return 1;
    scoreAndSort(picker.count, moves, scores, [&picker, &w](Move m) {
        if (m == picker.hashMove) return EvasionHashScore;
        if (m & (MaskCaptured | MaskPromotion))
            return captureOrderValue(m) + (isGoodTactical<Us>(w.pos, m) ? GoodTacticalBonus : -BadTacticalPenalty);
        if (m == picker.killer1) return 4;
        if (m == picker.killer2) return 3;
        return historyScoreOf(w, m) - HistoryOffset;
    });
    return 0;
}

// The caller keeps moves, scores, bad and picker alive between calls. Bad captures need their own
// array because generating quiets overwrites moves.
template <Colour Us> Move nextMove(Worker& w, Move* moves, MovePicker& picker, int* scores, Move* bad) {
    Position& pos = w.pos;
    // Reset on each call, so that a ratio left by an earlier quiet is not read as that of a hash
    // move, capture or killer.
    picker.historyRatio = FullRatio;
    for (;;) {
        switch (picker.stage) {
        case StageHash:
            picker.stage = StageGenerateCaptures;
            if (storedMoveFits<Us>(pos, picker.hashMove)) return picker.hashMove;
            break;
        case StageGenerateCaptures:
            picker.stage = StageCaptures;
            picker.count = generateCaptures<Us>(pos, moves);
            picker.index = 0;
            picker.badCount = 0;
            scoreAndSort(picker.count, moves, scores, captureOrderValue);
            break;
        case StageCaptures:
            while (picker.index < picker.count) {
                Move m = moves[picker.index++];
                if (m == picker.hashMove) continue;
                if (!isGoodTactical<Us>(pos, m)) {
                    // Put off without a legality test; StageBadCaptures makes it if the node gets
                    // that far.
                    bad[picker.badCount++] = m;
                    continue;
                }
                if (isLegalMove<Us>(pos, m)) return m;
            }
            picker.stage = StageKiller1;
            break;
        case StageKiller1:
            picker.stage = StageKiller2;
            if (picker.killer1 != picker.hashMove && storedMoveFits<Us>(pos, picker.killer1)) return picker.killer1;
            break;
        case StageKiller2:
            picker.stage = StageGenerateQuiets;
            // No comparison with killer1 is needed: updateKillersAndHistory shifts a killer down
            // only when a different one replaces it, and storedMoveFits refuses NoMove.
            if (picker.killer2 != picker.hashMove && storedMoveFits<Us>(pos, picker.killer2)) return picker.killer2;
            break;
        case StageGenerateQuiets:
            picker.stage = StageQuiets;
            picker.count = generateQuiets<Us>(pos, moves);
            picker.index = 0;
            scoreAndSort(picker.count, moves, scores, [&w](Move m) { return historyScoreOf(w, m) - HistoryOffset; });
            break;
        case StageQuiets:
            while (picker.index < picker.count) {
                Move m = moves[picker.index++];
                // Already offered by their own stages. The picker compares with its copies from
                // initMovePicker, so later changes to the killer tables neither repeat nor lose a
                // move.
                if (m == picker.hashMove || m == picker.killer1 || m == picker.killer2) continue;
                if (isLegalMove<Us>(pos, m)) {
                    picker.historyRatio = historyRatioOf(w, m);
                    return m;
                }
            }
            picker.stage = StageBadCaptures;
            // The index now walks bad instead of moves.
            picker.index = 0;
            break;
        case StageBadCaptures:
            while (picker.index < picker.badCount) {
                Move m = bad[picker.index++];
                if (isLegalMove<Us>(pos, m)) return m;
            }
            return NoMove;
        case StageEvasions:
            if (picker.index < picker.count) return moves[picker.index++];
            return NoMove;
        default:
            return NoMove;
        }
    }
}

// The template bodies live in this source file, so both colours are instantiated here for callers
// that see only the header.
template int initMovePicker<White>(Worker&, Move, int, MovePicker&, bool, Move*, int*);
template int initMovePicker<Black>(Worker&, Move, int, MovePicker&, bool, Move*, int*);
template Move nextMove<White>(Worker&, Move*, MovePicker&, int*, Move*);
template Move nextMove<Black>(Worker&, Move*, MovePicker&, int*, Move*);
template int isGoodTactical<White>(const Position&, Move);
template int isGoodTactical<Black>(const Position&, Move);
template int isLegalMove<White>(Position&, Move);
template int isLegalMove<Black>(Position&, Move);
