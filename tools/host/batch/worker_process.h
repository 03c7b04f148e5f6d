// worker_process.h: child processes of this program that a parallel batch hands files to.
//
// Each worker is this program started again (fork and exec natively, CreateProcess on Windows)
// with its standard input and output on pipes to the parent: the parent writes one line a file,
// the worker answers in lines on its output. Its standard error stays the parent's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WorkerProcess {
    std::intptr_t id = 0;       // the process id (natively) or handle (Windows)
    std::intptr_t input = -1;   // the parent's end of the worker's standard input
    std::intptr_t output = -1;  // the parent's end of the worker's standard output
    std::string received;       // bytes read and not yet taken as lines
    bool ended = false;         // its output was closed
};

// Starts program with the arguments. false with a message when it cannot be started.
bool StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                 WorkerProcess* worker, std::string* error);

// Writes a line (a line feed is added). false when the worker is gone.
bool SendToWorker(WorkerProcess* worker, const std::string& line);
// Closes the worker's input: it ends once it has answered what it was given.
void CloseWorkerInput(WorkerProcess* worker);

// Waits up to milliseconds for output from any of the workers and appends what came to their
// received; a worker whose output closed is marked ended.
void WaitForWorkers(std::vector<WorkerProcess>* workers, int milliseconds);

// Waits for an ended worker to exit; its status, or -1 when it was killed.
int ReapWorker(WorkerProcess* worker);

// For an interrupt: stops every worker (they remove their own temporary files on the way out)
// and waits for them. Only calls that may be made in a signal handler.
void RegisterWorkerForInterrupt(const WorkerProcess& worker);
void StopRegisteredWorkers();
