// What the shell asks of the system besides standard input (input.cpp): which file an open
// stream reads, so that a command file is not run again from inside itself, and how much
// memory is free for the table.
#pragma once

#include <cstdint>
#include <cstdio>

struct FileKey {
    uint64_t volume;
    uint64_t index;
};

// Same key, same file, however the file was named. False when the system cannot tell.
bool fileKeyOf(std::FILE* file, FileKey& key);

// The memory the system could give now without taking it from others, in bytes. False when
// the system cannot tell.
bool availableMemory(uint64_t& bytes);

// The most threads the Threads option offers: MaxThreads, or in a wasm build the cores the
// host reports, since each thread there is a worker of the host's.
int threadLimit();
