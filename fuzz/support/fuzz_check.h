// fuzz_check.h: how a fuzz target reports a broken promise.
//
// libFuzzer keeps the input that made the process abort, so a failed check prints what it saw and
// aborts; the sanitizers report crashes, overruns and undefined behaviour the same way.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                               \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                   \
            std::fprintf(stderr, "\n");                                                          \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)
