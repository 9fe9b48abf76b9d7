#include "search/root.h"
#include "search/state.h"
#include "shell/input.h"
#include "shell/io.h"
#include "shell/uci.h"

void pollInput() {
    // The search's clock, so that a test clock reaches the poll-time rules as well.
    int elapsed = searchClock() - searchState.startTime;
    // Only whole lines count as waiting, so the search never waits here for the rest of
    // a line; end of input ends the search like "quit".
    while (!searchState.stop && inputWaiting()) dispatch(nullptr, 1);
    applyPollStopRules(elapsed);
}
