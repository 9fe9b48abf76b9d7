#include <cstdarg>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#endif

#include "shell/io.h"
#include "shell/log.h"
#include "shell/uci.h"

namespace {
char outputLine[4096 + 1];  // a line, its CR and LF
int muted = 0;

#ifdef _WIN32
// A console draws what it is given one write at a time, and the C library hands it a line
// piece by piece: the whole line goes in one write instead.
bool writeToConsole(const char* line, int length) {
    static const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    static const bool console = [] {
        DWORD mode = 0;
        return out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
    }();
    if (!console) return false;
    DWORD written = 0;
    return WriteFile(out, line, static_cast<DWORD>(length), &written, nullptr) != 0;
}
#elif defined(__EMSCRIPTEN__)
// Each line goes to the host as one call of Module.onLine on its thread (Node's main thread,
// or the page's worker), queued in order; the copy is freed there once it has been read.
void postToHost(const char* line, int length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return;
    std::memcpy(copy, line, length);
    copy[length] = '\0';
    MAIN_THREAD_ASYNC_EM_ASM({
        const text = UTF8ToString($0);
        _free($0);
        if (Module["onLine"]) Module["onLine"](text);
    }, copy);
}
#endif
}  // namespace

void muteOutput(int on) { muted = on; }

void printLine(const char* format, ...) {
    if (muted) return;
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(outputLine, sizeof outputLine - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf keeps at most 4095 characters; the newline takes the place of the NUL.
    if (length > 4095) length = 4095;
    logOutput(outputLine, length);
#ifdef _WIN32
    outputLine[length] = '\r';
    outputLine[length + 1] = '\n';
    if (writeToConsole(outputLine, length + 2)) return;
#endif
#ifdef __EMSCRIPTEN__
    postToHost(outputLine, length);
#else
    outputLine[length] = '\n';
    std::fwrite(outputLine, 1, length + 1, stdout);
    std::fflush(stdout);
#endif
}
