// alloc_probe.h: counts the global memory blocks code holds and makes allocations fail on demand.
//
// Natively the platform layer counts every block in the process. On Windows the probe patches the
// GlobalAlloc and GlobalFree imports of the code under test (this program, or a loaded module) to
// count through them, so the same test proves the same thing on the real platform.
#pragma once

#include "platform/win32.h"

// Starts counting the calls that module makes (Windows; null: this program). Natively every call
// is counted from the start and this does nothing. Safe to call more than once.
void WatchAllocations(HMODULE module);

// Blocks allocated and not yet freed, GlobalAlloc calls made, by the watched code.
int LiveBlocks();
int AllocationCalls();

// Makes the n-th watched GlobalAlloc call from now on fail (1: the next); 0 makes none fail.
void FailAllocationAt(int n);
