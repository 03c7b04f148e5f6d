// available_memory_windows.cpp: the memory left, from the system's memory status.
#include <windows.h>

#include "pictures/os/available_memory.h"

std::int64_t AvailableMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    // A 32-bit process is held to its own address space as well.
    std::uint64_t available = status.ullAvailPhys;
    if (status.ullAvailVirtual < available) available = status.ullAvailVirtual;
    return static_cast<std::int64_t>(available);
}
