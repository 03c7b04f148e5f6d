// sample_memory.cpp: the blocks that hold a picture's samples and its file's bytes.
//
// A block of 4 MiB and more is aligned to 2 MiB and, on Linux, advised onto huge pages, so the
// kernel faults it in 2 MiB at a time rather than 4 KiB. Elsewhere, and for small blocks, it is
// an ordinary allocation.
#include <cstdlib>
#include <new>

#include "image.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeFrom = std::size_t(4) << 20;

}  // namespace

void* AllocateSamples(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= kHugeFrom) {
        std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block == nullptr) throw std::bad_alloc();
        madvise(block, rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void FreeSamples(void* block, std::size_t) {
    std::free(block);
}
