// Diagnostic tree walks through the move picker.
#pragma once

// Adds the leaves of the depth-n tree to searchState.nodes.
void walkComplex(int n, int ply);
// Adds every visited node to searchState.nodes and its evaluation to searchState.benchScore.
void walkEval(int n, int ply);
