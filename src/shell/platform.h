// The one thing the shell asks of the system besides standard input (input.cpp): which
// file an open stream reads, so that a command file is not run again from inside itself.
#pragma once

#include <cstdint>
#include <cstdio>

struct FileKey {
    uint64_t volume;
    uint64_t index;
};

// Same key, same file, however the file was named. False when the system cannot tell.
bool fileKeyOf(std::FILE* file, FileKey& key);
