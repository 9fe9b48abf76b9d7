#include "search/tablebase.h"
#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/uci.h"

#include <cstdio>
#include <cstring>

namespace {

// What the binary was built as, for a user who copied one of several onto a machine.
constexpr const char* BuildTarget =
#if defined(__EMSCRIPTEN__)
    "WebAssembly";
#elif defined(_WIN32)
    "x86-64 Windows";
#elif defined(__aarch64__)
    "64-bit ARM Linux";
#elif defined(__arm__)
    "32-bit ARM Linux";
#elif defined(__x86_64__)
    "x86-64 Linux";
#else
    "this system";
#endif

void printVersion() {
#if defined(__clang__)
    const char* compiler = "clang++";
    const int version[] = {__clang_major__, __clang_minor__, __clang_patchlevel__};
#else
    const char* compiler = "g++";
    const int version[] = {__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__};
#endif
    printLine("%s", EngineName);
    printLine("built for %s by %s %d.%d.%d, Syzygy tablebases %s", BuildTarget, compiler, version[0], version[1],
              version[2], tablebasesBuiltIn() ? "built in" : "not built in");
}

void printHelp() {
    printLine("%s, a chess engine by %s.", EngineName, EngineAuthor);
    printLine("It speaks UCI on standard input and output: register this program as a UCI");
    printLine("engine in a chess GUI or match runner.");
    printLine("%s", "");
    printLine("usage: kestrin [bench | --version | --help]");
    printLine("  (nothing)   read UCI commands until \"quit\" or the end of input");
    printLine("  bench       search the bench positions and exit; the last line is");
    printLine("              \"N nodes R nps\", N the signature of the search");
    printLine("  --version   print the version and what the binary was built for, and exit");
    printLine("  --help      print this text and exit");
    printLine("%s", "");
    printLine("Settings are UCI options (\"uci\" lists them, \"setoption\" sets them), among them");
    printLine("Hash, Threads, SyzygyPath and Debug Log File; the README says the rest.");
}

// The words a command line may hold, one at most; none starts the UCI session.
constexpr const char* Words[] = {"bench", "--version", "--help"};

bool isWord(const char* argument) {
    for (const char* w : Words)
        if (std::strcmp(argument, w) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Anything else is a mistake to be said, not a session to start on a wrong guess.
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && isWord(argv[i])) continue;
        std::fprintf(stderr, "kestrin: unknown argument '%s' (kestrin --help lists them)\n", argv[i]);
        return 2;
    }
    const char* word = argc > 1 ? argv[1] : "";
    if (std::strcmp(word, "--version") == 0) {
        printVersion();
        return 0;
    }
    if (std::strcmp(word, "--help") == 0) {
        printHelp();
        return 0;
    }
    Engine* engine = new Engine();  // the process's one engine: all of its state
    startUp(*engine, DefaultHashMB);
    // "kestrin bench": the signature search, then exit; testers run it from the command line.
    if (std::strcmp(word, "bench") == 0) {
        engine->shared.pollInput = nullptr;  // no protocol on the command line: nothing to read
        benchCommand(*engine, 1, nullptr);
    } else {
        readingCycle(*engine);
    }
    shutDown(*engine);  // the helper threads are joined here
    delete engine;
    return 0;
}
