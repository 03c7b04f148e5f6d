// parallel_batch.cpp: a batch over several worker processes.
//
// The module keeps global state and is not meant to be entered twice, so files are never run
// side by side in one process: each worker is this program again, with its own loaded module, as a
// paint program would run it. The parent only hands out indexes into the batch, which every
// worker plans from the same command line, and prints what comes back.
//
// A worker answers each index with its messages, "m TEXT", then "r INDEX 0|1".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apply_job.h"
#include "commands.h"
#include "hostkit/file_paths.h"
#include "os/host_os.h"
#include "standard_streams.h"
#include "worker_process.h"

namespace {

struct FileResult {
    std::vector<std::string> messages;
    bool finished = false;
    bool done = false;
};

struct WorkerState {
    int job = -1;  // the index in hand, -1 when idle
};

extern "C" void StopWorkersAndDie(int signal) {
    StopRegisteredWorkers();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
        } else if (line.compare(0, 2, "r ") == 0) {
            result.finished = true;
            result.done = line.size() > 2 && line.back() == '0';
            *finishedJob = state->job;
            state->job = -1;
        }
    }
}

}  // namespace

int WorkerCount(const CommandLine& line, const std::vector<Job>& jobs) {
    if (line.worker || jobs.size() < 2) return 1;
    for (const Job& job : jobs) {
        if (IsStandardStream(job.input)) return 1;
    }
    int wanted = line.jobs > 0 ? line.jobs : ProcessorCount();
    return wanted < static_cast<int>(jobs.size()) ? wanted : static_cast<int>(jobs.size());
}

int RunParallelBatch(const CommandLine& line, const std::vector<Job>& jobs, int count,
                     Progress* progress) {
    std::vector<std::string> arguments = {"apply", "--worker"};
    arguments.insert(arguments.end(), line.arguments.begin(), line.arguments.end());
    std::string program = ProgramPath();
    std::vector<WorkerProcess> workers;
    std::signal(SIGINT, StopWorkersAndDie);
    std::signal(SIGTERM, StopWorkersAndDie);
    IgnoreBrokenPipes();  // a worker that died is seen at its pipe, not by a signal
    for (int i = 0; i < count; ++i) {
        WorkerProcess worker;
        std::string error;
        if (!StartWorker(program, arguments, &worker, &error)) {
            if (workers.empty()) {
                ReportError(error);
                return static_cast<int>(jobs.size());
            }
            break;
        }
        RegisterWorkerForInterrupt(worker);
        workers.push_back(worker);
    }
    std::vector<WorkerState> states(workers.size());
    std::vector<FileResult> results(jobs.size());
    size_t next = 0, reported = 0;
    int failed = 0;
    auto handOut = [&](size_t w) {
        if (next >= jobs.size()) {
            CloseWorkerInput(&workers[w]);
            return;
        }
        if (SendToWorker(&workers[w], std::to_string(next))) {
            states[w].job = static_cast<int>(next);
            ++next;
            progress->inFlight += 1;
            progress->inFlightBytes += InputBytes(jobs[next - 1].input);
        } else {
            CloseWorkerInput(&workers[w]);
        }
    };
    for (size_t w = 0; w < workers.size(); ++w)
        handOut(w);
    auto busy = [&]() {
        for (size_t w = 0; w < workers.size(); ++w) {
            if (!workers[w].ended) return true;
        }
        return false;
    };
    while (reported < jobs.size() && busy()) {
        DrawProgress(progress);
        WaitForWorkers(&workers, 100);
        for (size_t w = 0; w < workers.size(); ++w) {
            int finished = -1;
            TakeLines(&workers[w], &states[w], &results, &finished);
            if (finished >= 0) {
                progress->inFlight -= 1;
                progress->inFlightBytes -= InputBytes(jobs[static_cast<size_t>(finished)].input);
                handOut(w);
            }
            if (workers[w].ended && states[w].job >= 0) {
                // Gone without answering: the file is failed, the others go to other workers.
                FileResult& lost = results[static_cast<size_t>(states[w].job)];
                lost.messages.push_back(StreamName(jobs[static_cast<size_t>(states[w].job)].input) +
                                        ": the worker process stopped");
                lost.finished = true;
                progress->inFlight -= 1;
                progress->inFlightBytes -=
                    InputBytes(jobs[static_cast<size_t>(states[w].job)].input);
                states[w].job = -1;
            }
        }
        // Each file's messages once every file before it has reported.
        while (reported < jobs.size() && results[reported].finished) {
            for (const std::string& message : results[reported].messages)
                ReportError(message);
            if (!results[reported].done) ++failed;
            FinishFileProgress(progress, jobs[reported].input, results[reported].done);
            ++reported;
        }
    }
    for (; reported < jobs.size(); ++reported) {
        ReportError(StreamName(jobs[reported].input) + ": not done: no worker process was left");
        ++failed;
    }
    for (WorkerProcess& worker : workers) {
        CloseWorkerInput(&worker);
        ReapWorker(&worker);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return failed;
}

int ServeBatch(const CommandLine& line, const FilterModule& module, const std::string& folder,
               const std::vector<Job>& jobs) {
    FILE* out = BinaryStandardOutput();
    SendMessagesTo(out);
    Progress none;
    int failed = 0;
    char text[64];
    while (std::fgets(text, sizeof text, BinaryStandardInput()) != nullptr) {
        char* end = nullptr;
        long index = std::strtol(text, &end, 10);
        if (end == text || index < 0 || index >= static_cast<long>(jobs.size())) break;
        bool done = ApplyJob(line, module, folder, jobs[static_cast<size_t>(index)], &none);
        if (!done) ++failed;
        std::fprintf(out, "r %ld %d\n", index, done ? 0 : 1);
        std::fflush(out);
    }
    return failed;
}
