// Diagnostic tree walks through the move picker, on a worker's position.
#pragma once

struct Worker;

// Both poll the input as a search does and end early once `stop` is set (a count cut short).
// Adds the leaves of the depth-n tree to the worker's nodes.
void walkComplex(Worker& w, int n, int ply);
// Adds every visited node to the worker's nodes and its evaluation to its benchScore.
void walkEval(Worker& w, int n, int ply);
