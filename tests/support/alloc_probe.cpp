// alloc_probe.cpp: the allocation probe over the platform layer's seams, or over patched imports.
#include "support/alloc_probe.h"

#ifdef _WIN32

#include <atomic>

#include "support/import_patch.h"

namespace {

std::atomic<int> s_live{0};
std::atomic<int> s_calls{0};
std::atomic<int> s_failAt{0};

// The real functions, taken from the system before any import is rewritten, so that the counting
// versions do not call themselves when this program's own imports are patched.
template <typename Function>
Function SystemFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}
const auto s_globalAlloc = SystemFunction<decltype(&GlobalAlloc)>("GlobalAlloc");
const auto s_globalFree = SystemFunction<decltype(&GlobalFree)>("GlobalFree");

HGLOBAL WINAPI CountingGlobalAlloc(UINT flags, SIZE_T bytes) {
    ++s_calls;
    if (s_failAt > 0 && --s_failAt == 0) return nullptr;
    HGLOBAL handle = s_globalAlloc(flags, bytes);
    if (handle != nullptr) ++s_live;
    return handle;
}

HGLOBAL WINAPI CountingGlobalFree(HGLOBAL mem) {
    HGLOBAL result = s_globalFree(mem);
    if (result == nullptr && mem != nullptr) --s_live;
    return result;
}

void WatchThisProgram() {
    static bool watching = false;
    if (!watching) WatchAllocations(nullptr);
    watching = true;
}

}  // namespace

void WatchAllocations(HMODULE module) {
    if (module == nullptr) module = GetModuleHandleA(nullptr);
    PatchImport(module, "GlobalAlloc", reinterpret_cast<void*>(&CountingGlobalAlloc));
    PatchImport(module, "GlobalFree", reinterpret_cast<void*>(&CountingGlobalFree));
}

int LiveBlocks() {
    WatchThisProgram();
    return s_live;
}

int AllocationCalls() {
    WatchThisProgram();
    return s_calls;
}

void FailAllocationAt(int n) {
    WatchThisProgram();
    s_failAt = n > 0 ? n : 0;
}

#else

#include "platform/linux/seams.h"

void WatchAllocations(HMODULE) {}
int LiveBlocks() {
    return PlatformLiveBlocks();
}
int AllocationCalls() {
    return PlatformAllocationCalls();
}
void FailAllocationAt(int n) {
    PlatformFailAllocationAt(n);
}

#endif
