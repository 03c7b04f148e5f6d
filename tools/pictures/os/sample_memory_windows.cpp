// sample_memory_windows.cpp: the blocks that hold a picture's samples and its file's bytes, on
// Windows: ordinary allocations (large pages there need a privilege a user seldom holds).
#include <cstdlib>
#include <new>

#include "pictures/image.h"

void* AllocateSamples(std::size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void FreeSamples(void* block, std::size_t) {
    std::free(block);
}

void AdviseHugePages(void*, std::size_t) {}
