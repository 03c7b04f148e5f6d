// sample_memory_linux.cpp: the blocks that hold a picture's samples and its file's bytes, on Linux.
//
// A block of 4 MiB and more is aligned to 2 MiB and advised onto huge pages, so the kernel faults
// it in 2 MiB at a time rather than 4 KiB. Small blocks are ordinary allocations.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "pictures/image.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeFrom = std::size_t(4) << 20;

}  // namespace

void* AllocateSamples(std::size_t bytes) {
    if (bytes >= kHugeFrom) {
        std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block == nullptr) throw std::bad_alloc();
        // The whole huge pages the samples fill; the last part of one stays in small pages, so
        // that a picture takes no more memory than its samples (a 24-megapixel one 1.3 MiB less).
        madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
        return block;
    }
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void FreeSamples(void* block, std::size_t) {
    std::free(block);
}

void AdviseHugePages(void* block, std::size_t bytes) {
    auto first = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t start = (first + kHugePage - 1) / kHugePage * kHugePage;
    std::uintptr_t end = (first + bytes) / kHugePage * kHugePage;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
