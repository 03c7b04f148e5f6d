// The global memory functions, as the module relies on them. The same cases run over the real
// platform under Wine and over the native layer, so they record what the platform does.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/alloc_probe.h"

namespace {

TEST(GlobalMemory, MovableZeroInitialisedBlockReadsZeroAndHasItsSize) {
    HGLOBAL handle = GlobalAlloc(GHND, 1000);
    ASSERT_NE(handle, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(handle));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_GE(GlobalSize(handle), 1000u);
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), nullptr) << "GlobalFree gives null on success";
}

TEST(GlobalMemory, MovableHandleDiffersFromPointerAndIsFoundFromIt) {
    HGLOBAL handle = GlobalAlloc(GHND, 64);
    void* pointer = GlobalLock(handle);
    ASSERT_NE(pointer, nullptr);
    EXPECT_NE(static_cast<void*>(handle), pointer);
    EXPECT_EQ(GlobalHandle(pointer), handle);
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalHandle(pointer), handle) << "the handle is still found once unlocked";
    GlobalFree(handle);
}

TEST(GlobalMemory, LockCountRisesWithEachLockAndUnlockReportsWhetherStillLocked) {
    HGLOBAL handle = GlobalAlloc(GHND, 16);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
    void* first = GlobalLock(handle);
    void* second = GlobalLock(handle);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 2u);
    EXPECT_NE(GlobalUnlock(handle), FALSE) << "one lock left";
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalUnlock(handle), FALSE) << "no lock left";
    EXPECT_EQ(GlobalUnlock(handle), FALSE) << "unlocking an unlocked block";
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(handle);
}

TEST(GlobalMemory, FixedBlockIsItsOwnPointer) {
    HGLOBAL handle = GlobalAlloc(GPTR, 32);
    ASSERT_NE(handle, nullptr);
    void* pointer = GlobalLock(handle);
    EXPECT_EQ(pointer, static_cast<void*>(handle));
    EXPECT_EQ(GlobalHandle(pointer), handle);
    EXPECT_EQ(static_cast<unsigned char*>(pointer)[31], 0);
    EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST(GlobalMemory, EmptyMovableBlockHasAHandleButCannotBeLocked) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST(GlobalMemory, ProbeCountsLiveBlocksAndFailsTheChosenAllocation) {
    int live = LiveBlocks();
    int calls = AllocationCalls();
    HGLOBAL a = GlobalAlloc(GHND, 8);
    EXPECT_EQ(LiveBlocks(), live + 1);

    FailAllocationAt(2);
    HGLOBAL b = GlobalAlloc(GHND, 8);
    HGLOBAL c = GlobalAlloc(GHND, 8);
    HGLOBAL d = GlobalAlloc(GHND, 8);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr) << "the second call from the request fails";
    EXPECT_NE(d, nullptr) << "only that one";
    EXPECT_EQ(AllocationCalls(), calls + 4);
    EXPECT_EQ(LiveBlocks(), live + 3);

    GlobalFree(a);
    GlobalFree(b);
    GlobalFree(d);
    EXPECT_EQ(LiveBlocks(), live);
}

}  // namespace
