// available_memory_linux.cpp: the memory left, from /proc and the address-space limit.
#include <sys/resource.h>

#include <cstdio>

#include "pictures/os/available_memory.h"

namespace {

// The bytes a /proc file gives on its line "KEY: N kB" (format: "KEY: %lld kB"); 0 without one.
std::int64_t ProcBytes(const char* path, const char* format) {
    std::int64_t bytes = 0;
    if (FILE* file = std::fopen(path, "r")) {
        char line[256];
        long long kib = 0;
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::sscanf(line, format, &kib) == 1) {
                bytes = std::int64_t(kib) * 1024;
                break;
            }
        }
        std::fclose(file);
    }
    return bytes;
}

}  // namespace

std::int64_t AvailableMemory() {
    std::int64_t available = ProcBytes("/proc/meminfo", "MemAvailable: %lld kB");
    // An address-space limit counts what is mapped already; what is left of it is what can come.
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::int64_t mapped = ProcBytes("/proc/self/status", "VmSize: %lld kB");
        std::int64_t left = std::int64_t(limit.rlim_cur) - mapped;
        if (left < 0) left = 0;
        if (available == 0 || left < available) available = left;
    }
    return available;
}
