#include <climits>
#include <cstdlib>
#include <cstring>

#include "shell/input.h"
#include "shell/uci.h"

namespace {

constexpr bool isSeparator(char c) { return c == ' ' || c == '/' || c == '\t' || c == '\n'; }

char lineBuffer[LineChars + 1];

}  // namespace

int tokenize(const char* text, char (*tokens)[TokenSize]) {
    int count = 0;
    const char* c = text;
    while (count < MaxTokens) {
        while (*c && isSeparator(*c)) ++c;
        if (!*c) break;
        int length = 0;
        for (; *c && !isSeparator(*c); ++c)
            if (length < TokenSize - 1) tokens[count][length++] = *c;
        tokens[count][length] = '\0';
        ++count;
    }
    return count;
}

int readLine(std::FILE* file, char (*tokens)[TokenSize]) {
    int length = file ? readFileLine(file, lineBuffer) : readInputLine(lineBuffer);
    if (length < 0) {
        tokens[0][0] = '\0';
        return -1;
    }
    int count = tokenize(lineBuffer, tokens);
    if (count == 0) tokens[0][0] = '\0';
    return count;
}

int tokenEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int tokenValue(const char* token) {
    const long value = std::strtol(token, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
