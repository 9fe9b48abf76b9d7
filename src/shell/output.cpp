#include <cstdarg>
#include <cstdio>

#include "shell/io.h"
#include "shell/uci.h"

namespace {
char outputLine[4096];
int muted = 0;
}  // namespace

void muteOutput(int on) { muted = on; }

void printLine(const char* format, ...) {
    if (muted) return;
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(outputLine, sizeof outputLine, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf keeps at most 4095 characters; the newline takes the place of the NUL.
    if (length > static_cast<int>(sizeof outputLine) - 1) length = sizeof outputLine - 1;
    outputLine[length] = '\n';
    std::fwrite(outputLine, 1, length + 1, stdout);
    std::fflush(stdout);
}
