// parallel_batch.cpp: a batch over several worker processes.
//
// The module keeps global state and is not meant to be entered twice, so files are never run
// side by side in one process: each worker is this program again, with its own loaded module, as a
// paint program would run it. The parent only hands out indexes into the batch, which every
// worker plans from the same command line, and prints what comes back.
//
// A worker answers each index with its messages, "m TEXT", then "r INDEX 0|1".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/batch/apply_job.h"
#include "host/batch/worker_process.h"
#include "host/cli/commands.h"
#include "host/cli/standard_streams.h"
#include "host/os/host_os.h"
#include "hostkit/file_paths.h"
#include "pictures/image.h"
#include "pictures/picture_limits.h"
#include "pictures/picture_read.h"

namespace {

struct FileResult {
    std::vector<std::string> messages;
    bool finished = false;
    bool done = false;
};

struct WorkerState {
    int job = -1;      // the index in hand, -1 when idle
    double share = 0;  // how far the worker says it is with it, 0 to 1
};

extern "C" void StopWorkersAndDie(int signal) {
    StopRegisteredWorkers();
    EndBySignal(signal);
}

// Takes the complete lines the worker sent; false when a line makes no sense.
void TakeLines(WorkerProcess* worker, WorkerState* state, std::vector<FileResult>* results,
               int* finishedJob) {
    size_t end;
    while ((end = worker->received.find('\n')) != std::string::npos) {
        std::string line = worker->received.substr(0, end);
        worker->received.erase(0, end + 1);
        if (state->job < 0) continue;
        FileResult& result = (*results)[static_cast<size_t>(state->job)];
        if (line.compare(0, 2, "m ") == 0) {
            result.messages.push_back(line.substr(2));
        } else if (line.compare(0, 2, "p ") == 0) {
            // "p INDEX PERCENT": how far the file in hand is.
            char* end = nullptr;
            long index = std::strtol(line.c_str() + 2, &end, 10);
            long percent = std::strtol(end, nullptr, 10);
            if (index == state->job && percent >= 0 && percent <= 100 &&
                percent / 100.0 > state->share)
                state->share = percent / 100.0;
        } else if (line.compare(0, 2, "r ") == 0) {
            result.finished = true;
            result.done = line.size() > 2 && line.back() == '0';
            *finishedJob = state->job;
            state->job = -1;
        }
    }
}

}  // namespace

int WorkerCount(const CommandLine& line, const std::vector<Job>& jobs, std::string* heldBack) {
    if (line.worker || jobs.size() < 2) return 1;
    for (const Job& job : jobs) {
        if (IsStandardStream(job.input)) return 1;
    }
    int wanted = line.jobs > 0 ? line.jobs : ProcessorCount();
    if (wanted > static_cast<int>(jobs.size())) wanted = static_cast<int>(jobs.size());
    std::int64_t budget = MemoryBudget();
    if (wanted < 2 || budget <= 0) return wanted;
    // Any of the pictures may be in flight beside the largest: the largest sets the count. The
    // headers of a very long batch's first files stand for the rest.
    constexpr std::size_t kMostLooked = 1000;
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < jobs.size() && i < kMostLooked; ++i) {
        int width = 0, height = 0;
        FILE* file = OpenFileForReading(jobs[i].input);
        if (file == nullptr) continue;
        bool sized = ReadImageSize(file, &width, &height);
        std::fclose(file);
        if (!sized) continue;
        std::int64_t need = PictureMemoryEstimate(
            width, height, static_cast<std::int64_t>(InputBytes(jobs[i].input)),
            jobs[i].format.format);
        if (need > largest) largest = need;
    }
    if (largest <= 0) return wanted;
    std::int64_t fit = budget / largest;
    if (fit >= wanted) return wanted;
    int count = fit < 1 ? 1 : static_cast<int>(fit);
    auto mib = [](std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    *heldBack =
        (count == 1 ? std::string("one file at a time") : std::to_string(count) + " at once") +
        ", not " + std::to_string(wanted) + ": the largest picture needs about " + mib(largest) +
        " MiB and " + std::to_string(budget >> 20) + " MiB of memory " +
        (line.limits.maxMemory >= 0 ? "is allowed" : "is available");
    return count;
}

namespace {

// A running batch, worked through the named steps below: the files, the workers and what each is
// doing, the answers gathered, and how far the report in input order has come.
struct Batch {
    const std::vector<Job>* jobs;
    Progress* progress;
    std::vector<WorkerProcess> workers;
    std::vector<WorkerState> states;
    std::vector<FileResult> results;
    size_t next = 0;      // the first file not yet handed out
    size_t reported = 0;  // the first file whose messages are not yet out
    int failed = 0;
};

// Starts up to count workers; false when not even one would start.
bool StartWorkers(const CommandLine& line, int count, Batch* batch) {
    std::vector<std::string> arguments = {"apply", "--worker"};
    arguments.insert(arguments.end(), line.arguments.begin(), line.arguments.end());
    std::string program = ProgramPath();
    for (int i = 0; i < count; ++i) {
        WorkerProcess worker;
        std::string error;
        if (!StartWorker(program, arguments, &worker, &error)) {
            if (batch->workers.empty()) ReportError(error);
            break;
        }
        RegisterWorkerForInterrupt(worker);
        batch->workers.push_back(worker);
    }
    batch->states.assign(batch->workers.size(), WorkerState());
    batch->results.assign(batch->jobs->size(), FileResult());
    return !batch->workers.empty();
}

void CountInFlight(Batch* batch, size_t job, int change) {
    batch->progress->inFlight += change;
    batch->progress->inFlightBytes += change * InputBytes((*batch->jobs)[job].input);
}

// A file out of the workers' hands: done, as far as the line goes, before it is reported.
void CountFinished(Batch* batch, size_t job, int change) {
    CountInFlight(batch, job, -change);
    batch->progress->finished += change;
    batch->progress->finishedBytes += change * InputBytes((*batch->jobs)[job].input);
}

// The files in flight, weighed by how far their workers say they are.
void CountShares(Batch* batch) {
    double bytes = 0, files = 0;
    for (const WorkerState& state : batch->states) {
        if (state.job < 0) continue;
        bytes += state.share * InputBytes((*batch->jobs)[static_cast<size_t>(state.job)].input);
        files += state.share;
    }
    batch->progress->inFlightDoneBytes = bytes;
    batch->progress->inFlightDone = files;
}

// Gives worker w the next file, or tells it there are no more.
void HandOut(Batch* batch, size_t w) {
    WorkerProcess& worker = batch->workers[w];
    batch->states[w].share = 0;
    if (batch->next < batch->jobs->size() && SendToWorker(&worker, std::to_string(batch->next))) {
        batch->states[w].job = static_cast<int>(batch->next);
        CountInFlight(batch, batch->next, 1);
        ++batch->next;
    } else {
        CloseWorkerInput(&worker);
    }
}

bool AnyWorking(const Batch& batch) {
    for (const WorkerProcess& worker : batch.workers) {
        if (!worker.ended) return true;
    }
    return false;
}

// Takes what worker w said: a file it finished gets it the next one; a worker gone without
// answering fails its file, and the others go to other workers.
void CollectAnswers(Batch* batch, size_t w) {
    int finished = -1;
    TakeLines(&batch->workers[w], &batch->states[w], &batch->results, &finished);
    if (finished >= 0) {
        CountFinished(batch, static_cast<size_t>(finished), 1);
        HandOut(batch, w);
    }
    int job = batch->states[w].job;
    if (batch->workers[w].ended && job >= 0) {
        FileResult& lost = batch->results[static_cast<size_t>(job)];
        lost.messages.push_back(StreamName((*batch->jobs)[static_cast<size_t>(job)].input) +
                                ": the worker process stopped");
        lost.finished = true;
        CountFinished(batch, static_cast<size_t>(job), 1);
        batch->states[w].job = -1;
    }
}

// Each file's messages once every file before it has reported.
void ReportInOrder(Batch* batch) {
    const std::vector<Job>& jobs = *batch->jobs;
    while (batch->reported < jobs.size() && batch->results[batch->reported].finished) {
        const FileResult& result = batch->results[batch->reported];
        for (const std::string& message : result.messages)
            ReportError(message);
        if (!result.done) ++batch->failed;
        batch->progress->finished -= 1;
        batch->progress->finishedBytes -= InputBytes(jobs[batch->reported].input);
        FinishFileProgress(batch->progress, jobs[batch->reported].input, result.done);
        ++batch->reported;
    }
}

// The files no worker was left to do are failed; the workers are waited for.
void FinishBatch(Batch* batch) {
    for (; batch->reported < batch->jobs->size(); ++batch->reported) {
        ReportError(StreamName((*batch->jobs)[batch->reported].input) +
                    ": not done: no worker process was left");
        ++batch->failed;
    }
    for (WorkerProcess& worker : batch->workers) {
        CloseWorkerInput(&worker);
        ReapWorker(&worker);
    }
}

}  // namespace

int RunParallelBatch(const CommandLine& line, const std::vector<Job>& jobs, int count,
                     Progress* progress) {
    IgnoreBrokenPipes();  // a worker that died is seen at its pipe, not by a signal
    CatchEndingSignals(StopWorkersAndDie);
    Batch batch;
    batch.jobs = &jobs;
    batch.progress = progress;
    if (StartWorkers(line, count, &batch)) {
        for (size_t w = 0; w < batch.workers.size(); ++w)
            HandOut(&batch, w);
        while (batch.reported < jobs.size() && AnyWorking(batch)) {
            DrawProgress(progress);
            WaitForWorkers(&batch.workers, 100);
            for (size_t w = 0; w < batch.workers.size(); ++w)
                CollectAnswers(&batch, w);
            CountShares(&batch);
            ReportInOrder(&batch);
        }
        FinishBatch(&batch);
    } else {
        batch.failed = static_cast<int>(jobs.size());
    }
    ReleaseEndingSignals();
    return batch.failed;
}

int ServeBatch(const CommandLine& line, const FilterModule& module, const std::string& folder,
               const std::vector<Job>& jobs) {
    FILE* out = BinaryStandardOutput();
    SendMessagesTo(out);
    // The worker draws no line: it tells the parent how far each file is, in whole percents.
    struct Told {
        FILE* out;
        long index;
        int percent;
    } told = {out, -1, -1};
    Progress none;
    none.shareContext = &told;
    none.shareSink = [](void* context, double share) {
        auto* t = static_cast<Told*>(context);
        int percent = static_cast<int>(share * 100);
        if (percent <= t->percent) return;
        t->percent = percent;
        std::fprintf(t->out, "p %ld %d\n", t->index, percent);
        std::fflush(t->out);
    };
    int failed = 0;
    char text[64];
    while (std::fgets(text, sizeof text, BinaryStandardInput()) != nullptr) {
        char* end = nullptr;
        long index = std::strtol(text, &end, 10);
        if (end == text || index < 0 || index >= static_cast<long>(jobs.size())) break;
        told.index = index;
        told.percent = -1;
        none.currentShare = 0;
        bool done = ApplyJob(line, module, folder, jobs[static_cast<size_t>(index)], &none);
        if (!done) ++failed;
        std::fprintf(out, "r %ld %d\n", index, done ? 0 : 1);
        std::fflush(out);
    }
    return failed;
}
