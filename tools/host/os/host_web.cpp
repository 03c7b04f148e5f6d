// host_web.cpp: the platform calls of the host's picture library (button_pictures) in the page's
// WebAssembly build, which carries that library alone: there are no commands, workers, terminal
// or output files there, so only what the readers and the limits call is given.
#include <emscripten/heap.h>
#include <malloc.h>

#include "os/host_os.h"

FILE* BinaryStandardInput() {
    return stdin;
}

FILE* BinaryStandardOutput() {
    return stdout;
}

// What the instance's memory can still grow to hold: the most it may reach, less what is taken.
std::int64_t AvailableMemory() {
    std::int64_t most = static_cast<std::int64_t>(emscripten_get_heap_max());
    std::int64_t taken = static_cast<std::int64_t>(static_cast<unsigned>(mallinfo().uordblks));
    return most > taken ? most - taken : 0;
}
