#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstring>
#endif

#include "shell/io.h"
#include "shell/log.h"
#include "shell/uci.h"

namespace {

// Room for every line the search says, and for nearly every other; a longer one is made in
// memory taken for it, so that no message loses its end.
constexpr int OutputChars = 4096;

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

// The whole line, its CR and LF, goes out in one write.
void writeLine(char* line, int length) {
    logOutput(line, length);
#ifdef _WIN32
    line[length] = '\r';
    line[length + 1] = '\n';
    if (writeToConsole(line, length + 2)) return;
#endif
#ifdef __EMSCRIPTEN__
    postToHost(line, length);
#else
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, stdout);
    std::fflush(stdout);
#endif
}

}  // namespace

void printLine(const char* format, ...) {
    char line[OutputChars + 2];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, OutputChars + 1, format, args);
    va_end(args);
    if (length >= 0 && length <= OutputChars) {
        writeLine(line, length);
    } else if (length > OutputChars) {
        if (char* longLine = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 2))) {
            std::vsnprintf(longLine, static_cast<size_t>(length) + 1, format, again);
            writeLine(longLine, length);
            std::free(longLine);
        }
    }
    va_end(again);
}
