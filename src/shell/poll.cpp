// The input poll and the inbox: while the engine is busy, thread 0 reads the waiting lines
// here between two nodes. No command runs on the search's stack: the few words that act while
// it is busy set its signals, and the rest wait in the inbox or are ignored.
#include <cstring>

#include "search/report.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/uci.h"

namespace {

// Room for one more line of the longest kind, the kept lines moved to the front if need be.
bool inboxHasRoom(Inbox& box) {
    if (InboxChars - box.end >= LineChars + 1) return true;
    std::memmove(box.text, box.text + box.start, box.end - box.start);
    box.end -= box.start;
    box.start = 0;
    return InboxChars - box.end >= LineChars + 1;
}

void keepLine(Inbox& box, const char* line) {
    const int length = static_cast<int>(std::strlen(line));
    std::memcpy(box.text + box.end, line, length + 1);
    box.end += length + 1;
}

}  // namespace

void stopCommand(Engine& e) {
    e.shared.stop = 1;
    e.shared.stopAsked = 1;
    endHold(e.shared);
}

void ponderHitCommand(Engine& e) {
    if (!e.shared.holdBestMove) return;
    e.shared.ponderHit = 1;
    endHold(e.shared);
}

// A search that runs still says its answer; a held one is dropped.
void quitCommand(Engine& e) {
    e.shared.stop = 1;
    e.shared.quit = 1;
    e.shared.stopAsked = 1;
    dropHeldAnswer(e.shared);
}

// Nobody can send "stop" or "quit" any more: both at once, and every search still answers.
void endOfInput(Engine& e) {
    stopCommand(e);
    e.shared.quit = 1;
}

bool takeFromInbox(Engine& e) {
    Inbox& box = e.inbox;
    if (box.start == box.end) return false;
    const char* next = box.text + box.start;
    const int length = static_cast<int>(std::strlen(next));
    std::memcpy(e.line, next, length + 1);
    box.start += length + 1;
    if (box.start == box.end) box.start = box.end = 0;
    return true;
}

namespace {

// The words that act while the engine is busy, acted on; false for any other line.
bool actOn(Engine& e, int n) {
    if (n != 1) return false;
    const char* word = e.tokens[0];
    if (tokenEquals(word, "stop")) stopCommand(e);
    else if (tokenEquals(word, "ponderhit")) ponderHitCommand(e);
    else if (tokenEquals(word, "quit")) quitCommand(e);
    // Answered at once: a GUI that waits for readyok must not hang.
    else if (tokenEquals(word, "isready")) printLine("readyok");
    else return false;
    return true;
}

bool inboxEmpty(const Inbox& box) { return box.start == box.end; }

}  // namespace

void pollInput(Engine& e) {
    // The inbox is the front of the input, read before standard input: a search run from it
    // reads the lines kept behind its own first, and a walk acts on the words at its head.
    // A line behind a kept line keeps its place, whatever it says, so that every line acts in
    // the order it came.
    while (!e.shared.stopAsked && !inboxEmpty(e.inbox)) {
        const int start = e.inbox.start, end = e.inbox.end;
        takeFromInbox(e);
        const int n = tokenize(e.line, e.tokens);
        if (actOn(e, n) || !e.keepLines) continue;  // a search ignores what it does not act on
        e.inbox.start = start;  // a walk leaves it first in line
        e.inbox.end = end;
        break;
    }
    // Only whole lines count as waiting, so the poll never waits here for the rest of a line.
    // After "stop" it reads no further: what follows is the idle engine's. A full inbox leaves
    // the lines where they are until the walk is over.
    while (!e.shared.stopAsked && inputWaiting()) {
        if (e.keepLines && !inboxHasRoom(e.inbox)) return;
        const int n = readLine(nullptr, e.line, e.tokens);
        if (n < 0) {
            // The end comes after the lines kept before it, as it came.
            if (inboxEmpty(e.inbox)) endOfInput(e);
            return;
        }
        if (n == 0) continue;
        if (!inboxEmpty(e.inbox) || (!actOn(e, n) && e.keepLines)) keepLine(e.inbox, e.line);
    }
}
