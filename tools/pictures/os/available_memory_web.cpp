// available_memory_web.cpp: the memory left in the page's WebAssembly instance.
#include <emscripten/heap.h>
#include <malloc.h>

#include "pictures/os/available_memory.h"

// What the instance's memory can still grow to hold: the most it may reach, less what is taken.
std::int64_t AvailableMemory() {
    std::int64_t most = static_cast<std::int64_t>(emscripten_get_heap_max());
    std::int64_t taken = static_cast<std::int64_t>(static_cast<unsigned>(mallinfo().uordblks));
    return most > taken ? most - taken : 0;
}
