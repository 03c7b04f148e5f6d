// apply_job.h: one file of an apply run, and the parallel batch that hands files to workers.
#pragma once

#include <string>
#include <vector>

#include "host/batch/progress.h"
#include "host/cli/command_line.h"
#include "hostkit/filter_module.h"
#include "pictures/output_format.h"

struct Job {
    std::string input;
    std::string output;
    OutputFormat format;
    std::string note;  // said once the file is written ("written as PNG, ...")
};

// Reads, bevels and writes one file; false after reporting why it failed.
bool ApplyJob(const CommandLine& line, const FilterModule& module, const std::string& folder,
              const Job& job, Progress* progress);

// How many worker processes a run takes: 1 (none, the files are done in this process) for -j 1,
// a single file or a batch that reads standard input, else -j N or one per processor, at most one
// a file; and no more than the memory budget holds at once for the largest of the pictures (sizes
// from their headers), when *heldBack then says so ("3 at once, not 8: ...").
int WorkerCount(const CommandLine& line, const std::vector<Job>& jobs, std::string* heldBack);

// The parent's side: starts the workers, hands out the files one at a time, and reports each
// file's messages in input order as soon as the files before it are done. The number of files
// that failed.
int RunParallelBatch(const CommandLine& line, const std::vector<Job>& jobs, int workers,
                     Progress* progress);

// A worker's side (--worker): does each file whose index comes on standard input and answers on
// standard output with its messages and its result. The number of files that failed.
int ServeBatch(const CommandLine& line, const FilterModule& module, const std::string& folder,
               const std::vector<Job>& jobs);
