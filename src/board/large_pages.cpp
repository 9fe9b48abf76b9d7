#include "board/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define KESTRIN_LARGE_PAGES 1
#endif

void* allocateLarge(size_t size) {
#ifdef KESTRIN_LARGE_PAGES
    constexpr size_t LargePage = size_t{2} << 20;
    if (size >= LargePage && size <= SIZE_MAX - LargePage) {
        // Aligned and a whole number of pages, so that no small page is left at either end.
        const size_t rounded = (size + LargePage - 1) / LargePage * LargePage;
        if (void* block = std::aligned_alloc(LargePage, rounded)) {
            // A refusal (no large pages configured) leaves an ordinary block.
            madvise(block, rounded, MADV_HUGEPAGE);
            return block;
        }
    }
#endif
    return std::malloc(size);
}

void* allocateLargeCleared(size_t size) {
    void* block = allocateLarge(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void freeLarge(void* block) { std::free(block); }
