// host_types.h: what the host hands the module when it runs the filter.
//
// The row functions are WINAPI on both sides: on 32-bit Windows that is __stdcall (the callee
// pops its arguments), so a host's function of another convention would unbalance the stack; on
// 64-bit Windows there is one convention and WINAPI only documents intent. The host passes the
// addresses of pointer-sized cells that hold its row functions; the module reads a cell afresh at
// every call.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct ImageSize {
    std::int32_t width;   // pixels
    std::int32_t height;  // pixels
};

// Both take: row (0 is the top), first column (0), last column (width - 1), a buffer of
// 3 * width bytes in the module's row buffer, and -1. The module ignores the result.
typedef int(WINAPI* GetRowProc)(int row, int firstColumn, int lastColumn, void* buffer, int flag);
typedef int(WINAPI* PutRowProc)(int row, int firstColumn, int lastColumn, void* buffer, int flag);
