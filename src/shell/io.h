// The process's output and clock. The search reaches neither directly: the engine object
// hands it the clock and an output that writes through printLine.
#pragma once

// Formats like printf, writes the line plus a newline and flushes at once.
// Every line the engine prints goes through here.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of wall time since the process started; runs on while the process waits.
int clockMs();
