#include "shell/engine.h"
#include "shell/input.h"
#include "shell/uci.h"

void pollInput(Engine& e) {
    // Only whole lines count as waiting, so the search never waits here for the rest of
    // a line; end of input ends the search like "quit".
    while (!e.shared.stop && inputWaiting()) dispatch(e, nullptr, true);
}
