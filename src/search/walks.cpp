// Diagnostic tree walks through the staged picker: a leaf count that must equal perft, and
// an evaluation sum over every node of the tree.
#include "search/walks.h"

#include "board/attacks.h"
#include "board/make.h"
#include "eval/eval.h"
#include "search/picker.h"
#include "search/state.h"

namespace {

template <Colour Us> void walkComplexFor(int n, int ply) {
    constexpr Colour Them = opposite(Us);
    const int inCheck = attackedBy<Them>(pos, listOf(pos, Us).king);
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    initMovePicker<Us>(NoMove, ply, picker, inCheck, moves, scores);
    while (Move m = nextMove<Us>(moves, picker, scores, bad)) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        if (n < 2)
            searchState.nodes++;
        else
            walkComplexFor<Them>(n - 1, ply + 1);
        unmakeMove<Us>(pos, undo, m);
    }
}

template <Colour Us> void walkEvalFor(int n, int ply) {
    constexpr Colour Them = opposite(Us);
    const int inCheck = attackedBy<Them>(pos, listOf(pos, Us).king);
    searchState.nodes++;
    if (!inCheck) {
        int score = evaluate(pos, evalCaches, -Infinity, Infinity);
        searchState.benchScore += Us == White ? score : -score;
    }
    if (n <= 0) return;
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    initMovePicker<Us>(NoMove, ply, picker, inCheck, moves, scores);
    while (Move m = nextMove<Us>(moves, picker, scores, bad)) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        walkEvalFor<Them>(n - 1, ply + 1);
        unmakeMove<Us>(pos, undo, m);
    }
}

}  // namespace

void walkComplex(int n, int ply) { pos.turn == White ? walkComplexFor<White>(n, ply) : walkComplexFor<Black>(n, ply); }

void walkEval(int n, int ply) { pos.turn == White ? walkEvalFor<White>(n, ply) : walkEvalFor<Black>(n, ply); }
