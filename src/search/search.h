// Interface of the search subsystem: state, history, picker, transposition table, the searches,
// the root and driver, the output lines and the tree walks.
#pragma once

#include "board/types.h"
#include "search/history.h"
#include "search/picker.h"
#include "search/report.h"
#include "search/root.h"
#include "search/limits.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/walks.h"
#include "search/worker.h"

// What a node is expected to be: searched on an open window, or on a null window where it is
// expected to fail high (cut) or low (all). A child's expectation is the parent's negated.
enum NodeType : int { AllNode = -1, PVNode = 0, CutNode = 1 };
constexpr NodeType childType(NodeType t) { return static_cast<NodeType>(-t); }

// Deepest ply a search line may reach; a node there is a leaf scored by the static evaluation.
// Each ply pushes one key (a move or the null move), so this bound keeps the line inside the
// 1024 search entries of Position::keyHistory, and below the 256 plies of the killer tables.
// Lines get this long only through chains of extended checks and single replies.
constexpr int MaxPly = 192;

// Fail-soft alpha-beta with null move, extensions, pruning and reductions; depth in quarter plies.
template <Colour Us>
int search(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta, NodeType nodeType, Move& bestOut);
// Plain reduced-depth pass over all moves that confirms a null-move cut-off.
template <Colour Us>
int verifySearch(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta, Move hashMove, Move& bestOut);
// Captures, first-level checks and evasions down to a quiet position.
template <Colour Us> int quiesce(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta);

// No enemy pawn in front of the destination on its file or the neighbouring ones (Us's pawn move).
template <Colour Us> int isPassedPawnMove(const Position& pos, Move m);
// Extension, in quarter plies, that a root or PV-node move (not yet made) earns for a winning
// recapture on the capture square, a safe pawn push to the 7th rank and a passed-pawn move.
template <Colour Us> int tacticalExtension(const Position& pos, Move m);

