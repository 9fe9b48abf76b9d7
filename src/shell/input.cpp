#include "shell/input.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "shell/io.h"

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// Raw bytes read from descriptor 0 and not yet handed out: [begin, end).
// Twice a piece, so a whole piece plus a following read always fit after compaction.
constexpr int BufferSize = 2 * (LineChars + 1);
char buffer[BufferSize];
int begin = 0;
int end = 0;
int endOfInput = 0;

// Length of the next piece if one is complete in the buffer (its newline is not counted),
// else -1. newline tells whether a newline follows the piece.
int completePiece(int& newline) {
    int pending = end - begin;
    int limit = pending < LineChars + 1 ? pending : LineChars + 1;
    const void* found = std::memchr(buffer + begin, '\n', limit);
    if (found) {
        newline = 1;
        return static_cast<int>(static_cast<const char*>(found) - (buffer + begin));
    }
    newline = 0;
    if (pending >= LineChars) return LineChars;
    if (endOfInput && pending > 0) return pending;
    return -1;
}

// One read(2) into the free room; returns the byte count, 0 at end of input, -1 when
// nothing could be read now (a non-blocking descriptor with no data).
int fill() {
    if (begin > 0) {
        std::memmove(buffer, buffer + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    for (;;) {
        ssize_t n = read(0, buffer + end, BufferSize - end);
        if (n > 0) {
            end += static_cast<int>(n);
            return static_cast<int>(n);
        }
        if (n == 0) {
            endOfInput = 1;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        endOfInput = 1;  // a read error ends the input like a closed pipe
        return 0;
    }
}

int takePiece(char* line, int length, int newline) {
    std::memcpy(line, buffer + begin, length);
    begin += length + newline;
    if (length > 0 && newline && line[length - 1] == '\r') --length;
    line[length] = '\0';
    return length;
}

}  // namespace

int clockMs() {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - processStart)
                                .count());
}

int readInputLine(char* line) {
    for (;;) {
        int newline;
        int length = completePiece(newline);
        if (length >= 0) return takePiece(line, length, newline);
        if (endOfInput) {
            line[0] = '\0';
            return -1;
        }
        if (fill() < 0) {
            // Descriptor left non-blocking by someone else: wait for data instead of spinning.
            pollfd p{0, POLLIN, 0};
            poll(&p, 1, -1);
        }
    }
}

int readFileLine(std::FILE* file, char* line) {
    if (!std::fgets(line, LineChars + 1, file)) {
        line[0] = '\0';
        return -1;
    }
    int length = static_cast<int>(std::strlen(line));
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
        if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    } else if (length == LineChars) {
        // A full piece whose newline comes next ends the line, as on standard input.
        int c = std::getc(file);
        if (c == '\n') {
            if (line[length - 1] == '\r') line[--length] = '\0';
        } else if (c != EOF) {
            std::ungetc(c, file);
        }
    }
    return length;
}

int inputWaiting() {
    // Readable or hung up means one read cannot block. Take in what arrived and answer yes
    // only for a whole line, so the poll never waits for the rest of a line.
    for (;;) {
        int newline;
        if (completePiece(newline) >= 0 || endOfInput) return 1;
        pollfd p{0, POLLIN, 0};
        int ready = poll(&p, 1, 0);
        if (ready == 0) return 0;
        if (ready < 0) return errno == EINTR ? 0 : 1;  // a failing query counts as input waiting
        if (p.revents & POLLNVAL) {
            endOfInput = 1;
            return 1;
        }
        if (fill() < 0) return 0;
    }
}

void resetInput() {
    begin = end = 0;
    endOfInput = 0;
}
