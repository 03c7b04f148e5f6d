// locked_block.cpp: allocation and release of the module's locked global blocks.
#include "overlay/locked_block.h"

#include "platform/win32.h"

void* AllocLockedBlock(std::int32_t bytes) {
    // The size is a signed 32-bit count widened with its sign, as every caller computes it.
    HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(static_cast<std::intptr_t>(bytes)));
    if (handle == nullptr) return nullptr;
    void* pointer = GlobalLock(handle);
    if (pointer == nullptr) GlobalFree(handle);  // a handle nobody can reach would leak
    return pointer;
}

void FreeLockedBlock(void* pointer) {
    GlobalUnlock(GlobalHandle(pointer));
    GlobalFree(GlobalHandle(pointer));
}
