// Blocks that are probed at random all over (the hash table, the evaluation's caches), on the
// system's 2 MiB pages where it offers them: on small pages nearly every probe of a block of
// several MiB misses the address cache, on large ones few do.
#pragma once

#include <cstddef>

// size bytes, not cleared; nullptr when memory is short. Blocks under a large page, and every
// block where the system has no large pages to offer, are plain malloc blocks.
void* allocateLarge(size_t size);
// size bytes, cleared.
void* allocateLargeCleared(size_t size);
// Frees what allocateLarge gave (std::free would do as well; this names the pairing).
void freeLarge(void* block);
