// preview_queue.cpp: one worker thread a render, started and joined from the main loop.
#include "preview_queue.h"

namespace {

// Keeps one render thread going with at most one job behind it. A job passes from waiting to
// running and then to CollectPreview's caller, and the atomic finished flag tells the main loop
// when the worker is done with it.
void StartRunning(PreviewQueue* queue, std::unique_ptr<PreviewJob> job) {
    queue->running = std::move(job);
    // Must precede the thread's start: cleared later, it could wipe out a quick render's flag.
    queue->finished = false;
    PreviewJob* work = queue->running.get();
    queue->worker = std::thread([queue, work] {
        RenderPreview(*queue->module, queue->scratchFolder, work);
        queue->finished = true;
    });
}

}  // namespace

void QueuePreview(PreviewQueue* queue, std::unique_ptr<PreviewJob> job) {
    if (queue->running) {
        queue->waiting = std::move(job);
    } else {
        StartRunning(queue, std::move(job));
    }
}

bool PreviewsPending(const PreviewQueue& queue) {
    return queue.running != nullptr || queue.waiting != nullptr;
}

std::unique_ptr<PreviewJob> CollectPreview(PreviewQueue* queue) {
    if (!queue->running || !queue->finished) return nullptr;
    // Needed before StartRunning, since assigning to a joinable std::thread ends the program.
    queue->worker.join();
    std::unique_ptr<PreviewJob> done = std::move(queue->running);
    if (queue->waiting) StartRunning(queue, std::move(queue->waiting));
    return done;
}

void StopPreviews(PreviewQueue* queue) {
    queue->waiting.reset();
    if (queue->worker.joinable()) queue->worker.join();
    queue->running.reset();
}
