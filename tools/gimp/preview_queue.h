// preview_queue.h: previews rendered off the dialog's main loop, the newest request first.
//
// One render runs at a time on a worker thread (the module keeps its settings in a global, so
// runs never overlap). A request made while one runs waits, and a newer request replaces it: a
// stale preview that has not started is never rendered. A running render cannot be stopped, so
// the dialog compares what comes back with what it now shows and drops it when they differ.
//
// The functions are called from the main loop only; the worker touches nothing but the job it
// renders and the finished flag.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "hostkit/filter_module.h"
#include "preview_render.h"

struct PreviewQueue {
    const FilterModule* module = nullptr;
    std::string scratchFolder;  // private, ending with '/'
    std::thread worker;
    std::atomic<bool> finished{false};
    std::unique_ptr<PreviewJob> running;
    std::unique_ptr<PreviewJob> waiting;
};

// Starts the job at once when no render runs; otherwise it waits in place of any older request.
void QueuePreview(PreviewQueue* queue, std::unique_ptr<PreviewJob> job);

// Whether a render runs or waits: the main loop keeps collecting while this holds.
bool PreviewsPending(const PreviewQueue& queue);

// The render that has finished, if one has (else null): its thread is joined and the waiting
// request, if any, starts.
std::unique_ptr<PreviewJob> CollectPreview(PreviewQueue* queue);

// Drops the waiting request and waits for the running render to end, so that the module is free
// for the real run.
void StopPreviews(PreviewQueue* queue);
