#include "shell/input.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "shell/io.h"
#include "shell/log.h"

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

#ifdef _WIN32

// Binary, so that CR LF meets the engine's own CR rule and a Ctrl-Z byte is only a byte.
[[maybe_unused]] const int binaryInput = _setmode(_fileno(stdin), _O_BINARY);

// One read of at most count bytes: the byte count, 0 at end of input or on an error.
// A pipe read blocks only when the pipe is empty, and callers that must not block ask for
// no more than it holds.
int readSome(char* to, int count) {
    int n = _read(0, to, static_cast<unsigned>(count));
    return n > 0 ? n : 0;
}

void awaitInput() {}

#elif defined(__EMSCRIPTEN__)

// A wasm engine has no descriptor 0: the host (Node's stdin reader, a page's worker) copies
// the text it is given into this ring and then publishes it by advancing head, the count of
// bytes written modulo 2^31, with ClosedBit set at end of input. The engine advances tail as
// it takes bytes, which frees their room. web/kestrin-input.js is the host's half.
constexpr uint32_t RingBytes = uint32_t{1} << 20;
constexpr uint32_t ClosedBit = uint32_t{1} << 31;
constexpr uint32_t CountMask = ClosedBit - 1;

struct HostInput {
    std::atomic<uint32_t> head;
    std::atomic<uint32_t> tail;
    char bytes[RingBytes];
};
static_assert(offsetof(HostInput, head) == 0 && offsetof(HostInput, tail) == 4 && offsetof(HostInput, bytes) == 8,
              "the host's script reads this layout");
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);

HostInput hostInput;

int readSome(char* to, int count) {
    const uint32_t head = hostInput.head.load(std::memory_order_acquire);
    const uint32_t tail = hostInput.tail.load(std::memory_order_relaxed);
    const uint32_t pending = ((head & CountMask) - tail) & CountMask;
    if (pending == 0) return head & ClosedBit ? 0 : -1;
    const uint32_t n = pending < static_cast<uint32_t>(count) ? pending : static_cast<uint32_t>(count);
    const uint32_t at = tail % RingBytes, first = n < RingBytes - at ? n : RingBytes - at;
    std::memcpy(to, hostInput.bytes + at, first);
    std::memcpy(to + first, hostInput.bytes, n - first);
    hostInput.tail.store((tail + n) & CountMask, std::memory_order_release);
    return static_cast<int>(n);
}

// Sleeps on head until the host writes or closes (its Atomics.notify wakes the wait); the
// wait returns at once when head moved since it was read, so nothing is missed.
void awaitInput() {
    const uint32_t head = hostInput.head.load(std::memory_order_acquire);
    if (head & ClosedBit || (head & CountMask) != hostInput.tail.load(std::memory_order_relaxed)) return;
    emscripten_futex_wait(&hostInput.head, head, INFINITY);
}

#else

// One read(2): the byte count, 0 at end of input or on an error, -1 when nothing could be
// read now (a non-blocking descriptor with no data).
int readSome(char* to, int count) {
    for (;;) {
        ssize_t n = read(0, to, count);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        return 0;  // a read error ends the input like a closed pipe
    }
}

// Descriptor left non-blocking by someone else: wait for data instead of spinning.
void awaitInput() {
    pollfd p{0, POLLIN, 0};
    poll(&p, 1, -1);
}

#endif

// One read into the free room, of at most limit bytes; returns the byte count, 0 at end of
// input, -1 when nothing could be read now.
int fill(int limit = BufferSize) {
    if (begin > 0) {
        std::memmove(buffer, buffer + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    int room = BufferSize - end;
    int n = readSome(buffer + end, limit < room ? limit : room);
    if (n > 0) end += n;
    if (n == 0) endOfInput = 1;
    return n;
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
        if (length >= 0) return logInput(line, takePiece(line, length, newline));
        if (endOfInput) {
            line[0] = '\0';
            return -1;
        }
        if (fill() < 0) awaitInput();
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

#ifdef _WIN32

namespace {
HANDLE inputHandle = nullptr;
int inputIsConsole = 0;
int inputKnown = 0;

void learnInput() {
    inputKnown = 1;
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    inputIsConsole = GetConsoleMode(inputHandle, &mode) ? 1 : 0;
    if (!inputIsConsole) return;
    // Window and mouse events would count as pending input that no read ever returns.
    SetConsoleMode(inputHandle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(inputHandle);
}
}  // namespace

int inputWaiting() {
    for (;;) {
        int newline;
        if (completePiece(newline) >= 0 || endOfInput) return 1;
        if (!inputKnown) learnInput();
        if (inputIsConsole) {
            // The console's line reader hands out nothing before Enter; one event alone is
            // most often the key-up left over from the last line's Enter.
            DWORD events = 0;
            if (!GetNumberOfConsoleInputEvents(inputHandle, &events)) return 1;
            return events > 1 ? 1 : 0;
        }
        DWORD available = 0;
        // A failing query counts as input waiting; the read then meets end of input. (Wine
        // fails it for a Unix pipe it was handed: there each poll waits for a whole line.)
        if (!PeekNamedPipe(inputHandle, nullptr, 0, nullptr, &available, nullptr)) return 1;
        if (available == 0) return 0;
        // No more than the pipe holds, so this read cannot block.
        int limit = available < static_cast<DWORD>(BufferSize) ? static_cast<int>(available) : BufferSize;
        fill(limit);
    }
}

#elif defined(__EMSCRIPTEN__)

int inputWaiting() {
    // As on a pipe: only a whole line counts, so the poll never waits for the rest of one.
    for (;;) {
        int newline;
        if (completePiece(newline) >= 0 || endOfInput) return 1;
        if (fill() < 0) return 0;
    }
}

#else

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

#endif

void resetInput() {
    begin = end = 0;
    endOfInput = 0;
#ifdef _WIN32
    inputKnown = 0;
#endif
}

#ifdef __EMSCRIPTEN__
// Where the host finds the ring, and its size, once the module has loaded.
extern "C" EMSCRIPTEN_KEEPALIVE void* kestrinInputRing() { return &hostInput; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t kestrinInputRingBytes() { return RingBytes; }
#endif
