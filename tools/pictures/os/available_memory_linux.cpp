// available_memory_linux.cpp: the memory left, from /proc and the address-space limit.
#include <sys/resource.h>

#include <cstdio>

#include "pictures/os/available_memory.h"

std::int64_t AvailableMemory() {
    std::int64_t available = 0;
    if (FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        long long kib = 0;
        while (std::fgets(line, sizeof line, info) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) {
                available = std::int64_t(kib) * 1024;
                break;
            }
        }
        std::fclose(info);
    }
    // An address-space limit counts what is mapped already; what is left of it is what can come.
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::int64_t mapped = 0;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            long long kib = 0;
            while (std::fgets(line, sizeof line, status) != nullptr) {
                if (std::sscanf(line, "VmSize: %lld kB", &kib) == 1) {
                    mapped = std::int64_t(kib) * 1024;
                    break;
                }
            }
            std::fclose(status);
        }
        std::int64_t left = std::int64_t(limit.rlim_cur) - mapped;
        if (left < 0) left = 0;
        if (available == 0 || left < available) available = left;
    }
    return available;
}
