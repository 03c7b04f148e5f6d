// available_memory.h: how much memory a picture's work may still take, as the platform tells it,
// for the memory budget (picture_limits.h). One file a platform beside this header.
#pragma once

#include <cstdint>

// The memory this process can still take, in bytes: the system's available memory (MemAvailable
// natively, the available physical memory on Windows), or less where the process's address space
// is limited (RLIMIT_AS; a 32-bit process's own) and the limit is nearer; what the WebAssembly
// instance can still grow to hold in the page; 0 when it cannot be told.
std::int64_t AvailableMemory();
