#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/uci.h"

#include <cstring>

int main(int argc, char** argv) {
    Engine* engine = new Engine();  // the process's one engine: all of its state
    startUp(*engine, DefaultHashMB);
    // "kestrin bench": the signature search, then exit; testers run it from the command line.
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        engine->shared.pollInput = nullptr;  // no protocol on the command line: nothing to read
        benchCommand(*engine, 1, nullptr);
    } else {
        readingCycle(*engine);
    }
    shutDown(*engine);  // the helper threads are joined here
    delete engine;
    return 0;
}
