// The "go" command: its tokens read into a request for the search. Kept out of uci.cpp so
// that the handler stays a call between objects (the fuzz target wraps it at the link).
#include "search/root.h"
#include "shell/uci.h"

GoRequest readGoRequest(int n, const char (*tokens)[TokenSize]) {
    GoRequest go;
    for (int i = 1; i < n; ++i) {
        const char* t = tokens[i];
        // A keyword in the last slot has no value: the value counts as absent.
        const int value = i + 1 < n ? tokenValue(tokens[i + 1]) : -1;
        if (tokenEquals(t, "infinite")) go.infinite = 1;
        else if (tokenEquals(t, "ponder")) go.ponder = 1;
        else if (tokenEquals(t, "depth")) go.depth = value;
        else if (tokenEquals(t, "wtime")) go.wtime = value;
        else if (tokenEquals(t, "btime")) go.btime = value;
        else if (tokenEquals(t, "winc")) go.winc = value;
        else if (tokenEquals(t, "binc")) go.binc = value;
        else if (tokenEquals(t, "movestogo")) go.movestogo = value;
        else if (tokenEquals(t, "movetime")) go.movetime = value;
    }
    return go;
}

void readGoLimits(int n, const char (*tokens)[TokenSize]) { setGoLimits(readGoRequest(n, tokens)); }

void goCommand(int n, const char (*tokens)[TokenSize]) { runGo(readGoRequest(n, tokens)); }
