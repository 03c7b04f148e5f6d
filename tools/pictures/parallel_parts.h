// parallel_parts.h: an encoder's work cut into parts that run side by side.
//
// A part's result must depend on the part alone, never on which thread ran it or when, so that a
// file comes out byte for byte the same whatever the number of threads. Where no thread can start
// (the page's WebAssembly has none, or the system refuses one) the parts run one after another on
// the calling thread.
#pragma once

#include <functional>

// Runs work(0) to work(parts - 1), each once, on up to threads threads (the caller's among them).
// false when any part returned false or ran out of memory; every part has ended by then.
bool RunParts(int parts, int threads, const std::function<bool(int part)>& work);
