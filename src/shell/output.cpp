#include <cstdarg>
#include <cstdio>

#include "shell/io.h"

namespace {
char outputLine[4096];
}

void printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(outputLine, sizeof outputLine - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf truncates at the buffer; the newline always fits behind it.
    if (length > static_cast<int>(sizeof outputLine) - 2) length = sizeof outputLine - 2;
    outputLine[length] = '\n';
    std::fwrite(outputLine, 1, length + 1, stdout);
    std::fflush(stdout);
}
