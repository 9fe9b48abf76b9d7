// Diagnostic tree walks through the staged picker: a leaf count that must equal perft, and
// an evaluation sum over every node of the tree.
#include "search/walks.h"

#include "board/attacks.h"
#include "board/make.h"
#include "eval/eval.h"
#include "search/limits.h"
#include "search/picker.h"
#include "search/worker.h"

namespace {

// The walk's poll, at the search's interval and as the search's: true when the walk must end.
bool walkStopped(Worker& w) {
    // The countdown lives in the worker, so it runs on across all levels of the recursion. Limits
    // are looked at once per PollInterval calls, the stop flag on every call.
    if (--w.pollCountdown <= 0) {
        w.pollCountdown = PollInterval;
        pollAndCheckLimits(w);
    }
    return w.shared.stop != 0;
}

// Plays each move the picker yields and recurses with the colours swapped. Every call needs its
// own picker and arrays, as the parent's are still in use.
template <Colour Us> void walkComplexFor(Worker& w, int n, int ply) {
    constexpr Colour Them = opposite(Us);
    Position& pos = w.pos;
    const bool inCheck = attackedBy<Them>(pos, listOf(pos, Us).king);
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    initMovePicker<Us>(w, NoMove, ply, picker, inCheck, moves, scores);
    while (Move m = nextMove<Us>(w, moves, picker, scores, bad)) {
        // Tested before the move is made, so a return leaves nothing to undo here; each caller
        // still unmakes its own move on the way out.
        if (n >= 2 && walkStopped(w)) return;
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        // The last ply is counted without a further call: n = 1 from the starting position adds
        // 20. An n of 0 counts the same as 1.
        if (n < 2)
            w.nodes++;
        else
            walkComplexFor<Them>(w, n - 1, ply + 1);
        unmakeMove<Us>(pos, undo, m);
    }
}

template <Colour Us> void walkEvalFor(Worker& w, int n, int ply) {
    constexpr Colour Them = opposite(Us);
    Position& pos = w.pos;
    const bool inCheck = attackedBy<Them>(pos, listOf(pos, Us).king);
    w.nodes++;
    // A node in check is counted but adds nothing to the sum.
    if (!inCheck) {
        int score = evaluate(pos, w.caches, -Infinity, Infinity);
        // Negated at Black's nodes: a score of 30 at a White node and 30 at a Black one sum to 0.
        w.benchScore += Us == White ? score : -score;
    }
    if (n <= 0) return;
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    initMovePicker<Us>(w, NoMove, ply, picker, inCheck, moves, scores);
    while (Move m = nextMove<Us>(w, moves, picker, scores, bad)) {
        if (walkStopped(w)) return;
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        walkEvalFor<Them>(w, n - 1, ply + 1);
        unmakeMove<Us>(pos, undo, m);
    }
}

}  // namespace

void walkComplex(Worker& w, int n, int ply) {
    w.pos.turn == White ? walkComplexFor<White>(w, n, ply) : walkComplexFor<Black>(w, n, ply);
}

// The root counts too: n = 0 visits it alone, n = 1 from the starting position gives 21 nodes.
void walkEval(Worker& w, int n, int ply) {
    w.pos.turn == White ? walkEvalFor<White>(w, n, ply) : walkEvalFor<Black>(w, n, ply);
}
