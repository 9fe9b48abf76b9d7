// The debug log of the option "Debug Log File", for a GUI user whose engine misbehaves: every
// line read from standard input and every line written, in order, each after a time stamp
// (UTC, to the millisecond) and ">>" for a line read or "<<" for a line written, as GUI users
// know it from other engines. Appended to the file and flushed line by line, so that a crash
// keeps everything before it.
#pragma once

#include <cstdio>
#include <string_view>

// Closes the log, if one is open, and opens path for appending; an empty path or "<empty>"
// only closes it. A file that cannot be opened is said in an info string, and nothing is logged.
void setDebugLog(std::string_view path);

// The open log, or null. The hooks below test it where they are called, so that a line goes
// through no formatting at all while nothing is logged.
extern std::FILE* debugLog;
void writeDebugLog(const char* direction, const char* line, int length);

// A line read, of length characters; returns the length, for the reader to hand on.
inline int logInput(const char* line, int length) {
    if (debugLog) writeDebugLog(">>", line, length);
    return length;
}
inline void logOutput(const char* line, int length) {
    if (debugLog) writeDebugLog("<<", line, length);
}
