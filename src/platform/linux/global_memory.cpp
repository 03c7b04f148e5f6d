// global_memory.cpp: GlobalAlloc and its companions over malloc.
//
// Each block is one allocation: a small header, then the caller's bytes. A movable block's handle
// is the header's address and differs from the pointer GlobalLock gives, as on the platform; a
// fixed block's handle is its pointer. Every live header is registered, so a handle or pointer
// that names no live block is recognised and refused instead of being trusted.
//
// Lock counts follow the platform: GlobalLock counts up on a movable block, GlobalUnlock counts
// down and reports whether the block is still locked, and a fixed block has no count. A movable
// block of 0 bytes is born discarded: it has a handle but GlobalLock gives null.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/linux/seams.h"
#include "platform/win32.h"

namespace {

constexpr UINT kDiscarded = 0x4000;       // GMEM_DISCARDED in GlobalFlags
constexpr UINT kInvalidHandle = 0x8000;   // GMEM_INVALID_HANDLE in GlobalFlags
constexpr unsigned kMaxLockCount = 0xFF;  // the count GlobalFlags can report

struct alignas(16) BlockHeader {
    SIZE_T size;
    UINT flags;
    unsigned lockCount;
    bool discarded;
};

std::mutex s_lock;
std::unordered_set<const BlockHeader*> s_live;
int s_allocationCalls = 0;
int s_failAt = 0;  // counts down; the call that brings it to 0 fails

unsigned char* DataOf(BlockHeader* header) {
    return reinterpret_cast<unsigned char*>(header) + sizeof(BlockHeader);
}

BlockHeader* HeaderBefore(const void* data) {
    auto address = reinterpret_cast<std::uintptr_t>(data);
    return reinterpret_cast<BlockHeader*>(address - sizeof(BlockHeader));
}

bool IsMovable(const BlockHeader* header) {
    return (header->flags & GMEM_MOVEABLE) != 0;
}

// The live block a handle names, or null. Called with s_lock held.
BlockHeader* BlockOfHandle(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    auto* header = static_cast<BlockHeader*>(handle);
    if (s_live.count(header) && IsMovable(header)) return header;
    header = HeaderBefore(handle);
    if (s_live.count(header) && !IsMovable(header)) return header;
    return nullptr;
}

HGLOBAL HandleOf(BlockHeader* header) {
    return IsMovable(header) ? static_cast<HGLOBAL>(header) : static_cast<HGLOBAL>(DataOf(header));
}

bool ShouldFailThisCall() {
    ++s_allocationCalls;
    if (s_failAt <= 0) return false;
    return --s_failAt == 0;
}

// Large blocks (a whole overlay) are asked to be backed by huge pages where the system has them:
// a fresh block is faulted in page by page on first touch, and with 2 MiB pages that costs a few
// hundred faults instead of tens of thousands. Only the 2 MiB-aligned part inside the block can
// be advised; failure just leaves the ordinary pages. WebAssembly's memory is one linear block
// with no pages to advise: Emscripten ignores the call (its debug runtime warns that it is
// unsupported), so it is left out there.
void AdviseHugePages(void* memory, SIZE_T bytes) {
#ifdef __EMSCRIPTEN__
    (void)memory;
    (void)bytes;
#else
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (bytes < 2 * kHugePage) return;
    auto start = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (ShouldFailThisCall()) return nullptr;
    if (bytes > SIZE_T(-1) / 2 - sizeof(BlockHeader)) return nullptr;

    bool discarded = (flags & GMEM_MOVEABLE) && bytes == 0;
    void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                           : std::malloc(sizeof(BlockHeader) + bytes);
    if (memory == nullptr) return nullptr;
    AdviseHugePages(memory, sizeof(BlockHeader) + bytes);
    auto* header = static_cast<BlockHeader*>(memory);
    header->size = bytes;
    header->flags = flags;
    header->lockCount = 0;
    header->discarded = discarded;
    s_live.insert(header);
    return HandleOf(header);
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(s_lock);
    BlockHeader* header = BlockOfHandle(mem);
    if (header == nullptr || header->discarded) return nullptr;
    if (IsMovable(header) && header->lockCount < kMaxLockCount) ++header->lockCount;
    return DataOf(header);
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(s_lock);
    BlockHeader* header = BlockOfHandle(mem);
    if (header == nullptr || !IsMovable(header) || header->lockCount == 0) return FALSE;
    --header->lockCount;
    return header->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (pointer == nullptr) return nullptr;
    BlockHeader* header = HeaderBefore(pointer);
    if (!s_live.count(header)) return nullptr;
    return HandleOf(header);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(s_lock);
    BlockHeader* header = BlockOfHandle(mem);
    if (header == nullptr) return mem;
    s_live.erase(header);
    std::free(header);
    return nullptr;
}

UINT WINAPI GlobalFlags(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(s_lock);
    BlockHeader* header = BlockOfHandle(mem);
    if (header == nullptr) return kInvalidHandle;
    return (header->lockCount & GMEM_LOCKCOUNT) | (header->discarded ? kDiscarded : 0);
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(s_lock);
    BlockHeader* header = BlockOfHandle(mem);
    return header == nullptr ? 0 : header->size;
}

int PlatformLiveBlocks(void) {
    std::lock_guard<std::mutex> guard(s_lock);
    return static_cast<int>(s_live.size());
}

int PlatformAllocationCalls(void) {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_allocationCalls;
}

void PlatformFailAllocationAt(int n) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_failAt = n > 0 ? n : 0;
}

}  // extern "C"
