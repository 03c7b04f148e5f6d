// locked_block.h: movable, zero-initialised global blocks held locked for their whole life.
//
// The overlay, the builder's scratch block and the filter run's row buffer are all such blocks.
// Their owners keep only the locked pointer; the handle is looked up again from it on release.
#pragma once

#include <cstdint>

// Allocates bytes (GHND) and locks the block. Null when either step fails; nothing is then held.
void* AllocLockedBlock(std::int32_t bytes);

// Releases a block given the pointer its lock gave: unlock, then free, each through the handle
// looked up from the pointer. Results are ignored: the pointer always came from AllocLockedBlock.
void FreeLockedBlock(void* pointer);
