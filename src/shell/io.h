// What the search needs of the process: output lines and the clock (the input poll reaches
// it through SearchShared).
#pragma once

// Formats like printf, writes the line plus a newline and flushes at once.
// Every line the engine prints goes through here.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of wall time since the process started; runs on while the process waits.
int clockMs();
