// parallel_parts.cpp: parts taken in turn from one counter by a few threads.
#include "pictures/parallel_parts.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Shared {
    const std::function<bool(int)>* work;
    int parts;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
};

void TakeParts(Shared* shared) {
    for (;;) {
        int part = shared->next.fetch_add(1);
        if (part >= shared->parts) return;
        // A part that finds no memory fails the whole; the others still run to their end, so
        // that nothing they hold is left behind in flight.
        bool done = false;
        try {
            done = (*shared->work)(part);
        } catch (const std::bad_alloc&) {
            done = false;
        }
        if (!done) shared->failed = true;
    }
}

}  // namespace

bool RunParts(int parts, int threads, const std::function<bool(int part)>& work) {
    Shared shared;
    shared.work = &work;
    shared.parts = parts;
    std::vector<std::thread> helpers;
    int wanted = threads < parts ? threads : parts;
    for (int i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(TakeParts, &shared);
        } catch (const std::system_error&) {
            break;  // the threads there are take the rest
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    TakeParts(&shared);
    for (std::thread& helper : helpers)
        helper.join();
    return !shared.failed;
}
