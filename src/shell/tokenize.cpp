#include <climits>
#include <cstdlib>
#include <cstring>

#include "shell/tokenize.h"
#include "shell/input.h"
#include "shell/uci.h"

namespace {

constexpr bool isSeparator(char c) { return c == ' ' || c == '/' || c == '\t' || c == '\n'; }
// What a text argument loses at its ends: every separator but the slash, which a file name may
// begin with.
constexpr bool isBlank(char c) { return isSeparator(c) && c != '/'; }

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

std::string_view textAfterToken(const char* text, int slot, int endSlot) {
    const char* c = text;
    const char* from = nullptr;
    for (int i = 0;; ++i) {
        while (*c && isSeparator(*c)) ++c;
        if (!*c || i == endSlot) break;
        while (*c && !isSeparator(*c)) ++c;
        if (i == slot) from = c;
    }
    const char* to = c;
    if (!from) return std::string_view(to, 0);
    while (from < to && isBlank(*from)) ++from;
    while (to > from && isBlank(to[-1])) --to;
    return std::string_view(from, static_cast<size_t>(to - from));
}

int readLine(std::FILE* file, char* line, char (*tokens)[TokenSize]) {
    int length = file ? readFileLine(file, line) : readInputLine(line);
    if (length < 0) {
        line[0] = '\0';
        tokens[0][0] = '\0';
        return -1;
    }
    int count = tokenize(line, tokens);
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
