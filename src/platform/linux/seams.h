// seams.h: what the native platform layer offers tests beyond Win32.
//
// Tests must be able to prove that a failed run holds no memory and to watch what the module
// would have shown on a display. These hooks are not part of Win32 and are kept out of win32.h so
// that module code cannot reach them.
#pragma once

#include "platform/win32.h"

extern "C" {
// Global memory blocks allocated and not yet freed, across the whole process.
int PlatformLiveBlocks(void);
// GlobalAlloc calls made so far, successful or not.
int PlatformAllocationCalls(void);
// Makes the n-th GlobalAlloc call from now on fail (1 is the next call); 0 makes none fail.
void PlatformFailAllocationAt(int n);

// Called for every MessageBoxA with its arguments; null restores the default (standard error).
typedef void (*MessageBoxObserver)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void PlatformObserveMessageBoxes(MessageBoxObserver observer);
}
