// apply_command.cpp: bevel each input into its output.
//
// Everything that can be refused from the command line alone is refused before any file is
// touched. Then each file is read, bevelled and written on its own: a file that fails is reported
// by name and the others are still done.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <set>

#include "apply/apply_picture.h"
#include "host/batch/apply_job.h"
#include "host/batch/progress.h"
#include "host/batch/safe_output.h"
#include "host/cli/commands.h"
#include "host/cli/exit_codes.h"
#include "host/cli/settings_folder.h"
#include "host/cli/standard_streams.h"
#include "host/os/host_os.h"
#include "hostkit/file_paths.h"
#include "hostkit/filter_module.h"
#include "pictures/exif_orientation.h"
#include "pictures/image_write.h"
#include "pictures/output_format.h"
#include "pictures/picture_limits.h"

namespace {

// The threads one picture's encoder may take: every processor for a single file, a batch
// worker's share of them when -j runs several files at once.
int EncoderThreads(const CommandLine& line) {
    int processors = ProcessorCount();
    if (!line.worker) return processors;
    int workers = line.jobs > 0 ? line.jobs : processors;
    return workers >= processors ? 1 : processors / workers;
}

// A batch's output for an input: its name, with --format's extension in place of its own when
// given, else its own when this program writes it, else the fallback format's (PNG's) with a note
// for after the write ("x.heic: written as PNG, as .heic is no format written").
std::string BatchOutputName(const std::string& name, const std::string& format, std::string* note) {
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (!format.empty()) return stem + "." + format;
    if (FormatOfPath(name).Known()) return name;
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    OutputFormat fallback = FallbackOutput();
    *note = std::string("written as ") + fallback.format->name + ", " +
            (extension.empty() ? std::string("as its name has no extension of a format written")
                               : "as ." + extension + " is no format written") +
            " (--format EXT names another)";
    return stem + "." + fallback.extension->text;
}

// The refusals the options get on their own, before any input is looked at; named is --format's
// format.
bool CheckApplyOptions(const CommandLine& line, OutputFormat named, std::string* error) {
    if (line.inputs.empty()) {
        *error = "apply needs at least one input";
        return false;
    }
    if (!line.output.empty() && !line.outDir.empty()) {
        *error = "give either -o OUTPUT or --out-dir DIR, not both";
        return false;
    }
    if (line.output.empty() && line.outDir.empty()) {
        *error = "apply needs -o OUTPUT (one input) or --out-dir DIR";
        return false;
    }
    if (!line.output.empty() && line.inputs.size() > 1) {
        *error = "-o takes one input; for several inputs use --out-dir DIR";
        return false;
    }
    if (!line.format.empty() && !named.Known()) {
        *error = "--format " + line.format + ": unknown (known: " + OutputExtensionList() + ")";
        return false;
    }
    if (IsStandardStream(line.output) && line.format.empty()) {
        *error = "-o - needs --format EXT, the format of standard output";
        return false;
    }
    if (!line.format.empty() && !line.output.empty() && !IsStandardStream(line.output)) {
        *error =
            "--format names the format of -o - or of a batch's outputs (--out-dir); -o FILE "
            "takes its format from its extension";
        return false;
    }
    return true;
}

// One input's job: where its output goes and in what format; false with the error when that
// names no file or no format written.
bool PlanJob(const CommandLine& line, const std::string& input, OutputFormat named, Job* job,
             std::string* error) {
    job->input = input;
    if (line.output.empty()) {
        // A picture from standard input has no name of its own to keep in the output folder.
        std::string name =
            IsStandardStream(input)
                ? "stdin." + (line.format.empty() ? std::string(FallbackOutput().extension->text)
                                                  : line.format)
                : BatchOutputName(FileNameOf(input), line.format, &job->note);
        job->output = WithTrailingSeparator(line.outDir) + name;
    } else {
        job->output = line.output;
    }
    job->format = IsStandardStream(job->output) ? named : FormatOfPath(job->output);
    if (FileNameOf(job->output).empty()) {
        *error = "output " + job->output + " names no file";
        return false;
    }
    if (!job->format.Known()) {
        *error =
            "output " + job->output + ": unknown extension (known: " + OutputExtensionList() + ")";
        return false;
    }
    return true;
}

bool PlanJobs(const CommandLine& line, std::vector<Job>* jobs, std::string* error) {
    OutputFormat named = FormatOfPath("." + line.format);
    if (!CheckApplyOptions(line, named, error)) return false;
    std::set<std::string> outputs;
    int fromInput = 0;
    for (const std::string& input : line.inputs) {
        if (IsStandardStream(input) && ++fromInput > 1) {
            *error = "standard input (-) can be read only once";
            return false;
        }
        Job job;
        if (!PlanJob(line, input, named, &job, error)) return false;
        if (!outputs.insert(job.output).second) {
            *error = "two inputs would both be written to " + job.output;
            return false;
        }
        jobs->push_back(job);
    }
    return true;
}

// Where ApplyPicture's output goes for one job.
struct JobOutput {
    const Job* job;
    bool replace;  // --force
};

bool WriteFile(void* context, const Image& image, OutputFormat format,
               const WriteOptions& options) {
    const JobOutput& out = *static_cast<JobOutput*>(context);
    std::string error;
    SafeOutput output;
    if (!OpenSafeOutput(out.job->output, out.replace, &output, &error)) {
        ReportError(error);
        return false;
    }
    if (!WriteImage(image, format, options, output.file, &error)) {
        DiscardSafeOutput(&output);
        ReportError(out.job->output + ": " + error);
        return false;
    }
    if (!CommitSafeOutput(&output, &error)) {
        ReportError(error);
        return false;
    }
    return true;
}

// The picture is encoded whole into an anonymous temporary file first and copied out only when
// that succeeded, so that a failed picture puts no bytes at all on standard output.
bool WriteStandardOutput(void*, const Image& image, OutputFormat format,
                         const WriteOptions& options) {
    std::string error;
    FILE* spool = std::tmpfile();
    FILE* out = BinaryStandardOutput();
    int cause = 0;  // the first write's failure, before other calls change errno
    if (spool == nullptr) {
        if (!WriteImage(image, format, options, out, &error)) {
            ReportError("standard output: " + error);
            return false;
        }
    } else {
        bool encoded = WriteImage(image, format, options, spool, &error);
        if (encoded) {
            std::rewind(spool);
            char buffer[1 << 16];
            size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, spool)) > 0) {
                if (std::fwrite(buffer, 1, count, out) != count) {
                    cause = errno;
                    break;
                }
            }
        }
        std::fclose(spool);
        if (!encoded) {
            ReportError("standard output: " + error);
            return false;
        }
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        if (cause == 0) cause = errno;
        ReportError("standard output: cannot write: " + StandardStreamError(cause));
        return false;
    }
    return true;
}

// What one file's messages and steps go to: the terminal's line, with notes left out by -q.
struct JobWatch {
    bool quiet;
    Progress* progress;
};

void SayLine(void* context, const std::string& line, bool note) {
    if (!note || !static_cast<JobWatch*>(context)->quiet) ReportError(line);
}

void ShowApplyStep(void* context, ApplyStep step) {
    ShowStep(static_cast<JobWatch*>(context)->progress,
             step == ApplyStep::kFilter ? ProgressStep::kFilter : ProgressStep::kWrite);
}

void ShowRows(void* context, int rowsDone, int rowCount) {
    ShowRowProgress(static_cast<JobWatch*>(context)->progress, rowsDone, rowCount);
}

bool ApplyOne(const CommandLine& line, const FilterModule& module, const std::string& folder,
              const Job& job, Progress* progress) {
    bool toOutput = IsStandardStream(job.output);
    std::string problem = toOutput ? "" : OutputProblem(job.output, line.force);
    if (!problem.empty()) {
        ReportError(problem);
        return false;
    }
    ApplyRequest request;
    request.input.stream = IsStandardStream(job.input);
    request.input.name = StreamName(job.input);
    request.input.file =
        request.input.stream ? BinaryStandardInput() : OpenFileForReading(job.input);
    if (request.input.file == nullptr) {
        ReportError(request.input.name + ": cannot open: " + ErrorText(errno));
        return false;
    }
    request.format = job.format;
    request.outputName = StreamName(job.output, true);
    request.module = &module;
    request.settingsFolder = folder;
    request.turnUpright = !line.keepOrientation;
    request.write.quality = line.quality;
    request.write.qualityGiven = line.qualityGiven;
    request.write.threads = EncoderThreads(line);  // for the reader's bands and the writer's parts
    request.write.progress = [](void* context, double done) {
        ShowWriteProgress(static_cast<Progress*>(context), done);
    };
    request.write.progressContext = progress;
    request.writtenNote = job.note;
    JobOutput out = {&job, line.force};
    request.output = {&out, toOutput ? WriteStandardOutput : WriteFile};
    JobWatch watch = {line.quiet, progress};
    request.watch = {&watch, SayLine, ShowApplyStep, ShowRows};
    // Closed however the apply ends, a shortage of memory included; standard input stays open.
    std::unique_ptr<FILE, int (*)(FILE*)> closing(
        request.input.stream ? nullptr : request.input.file, std::fclose);
    return ApplyPicture(request);
}

}  // namespace

// ApplyOne, with a shortage of memory anywhere in it (a turn, an encoder's buffers) failing the
// file alone.
bool ApplyJob(const CommandLine& line, const FilterModule& module, const std::string& folder,
              const Job& job, Progress* progress) {
    try {
        return ApplyOne(line, module, folder, job, progress);
    } catch (const std::bad_alloc&) {
        ReportError(StreamName(job.input) + ": memory short");
        return false;
    }
}

// The settings folder and file, checked before any file is touched, and the output folder,
// made; false with the exit status when the command stops there.
bool PrepareApply(const CommandLine& line, std::string* folder, int* status) {
    std::string error;
    if (!ResolveSettingsFolder(line.settingsDir, folder, &error)) {
        *status = ReportUsage(error);
        return false;
    }
    // The module would take an unreadable file as no file and run with the defaults, which are
    // not what the user saved.
    SettingsFileRead read = InspectSettingsFile(*folder);
    if (read.state == SettingsFileState::kUnreadable) {
        ReportError(read.error + "; the filter would run with the defaults instead");
        *status = kExitFailed;
        return false;
    }
    // Other hosts may have written the file, so the module runs with it as it is unless told not
    // to; either way the user hears about it (once: a batch's workers leave it to their parent).
    std::string odd = line.worker ? "" : OddSettingsText(*folder);
    if (!odd.empty() && line.strictSettings) {
        ReportError(odd + "; refused (--strict-settings)");
        *status = kExitUsage;
        return false;
    }
    if (!odd.empty()) ReportError("warning: " + odd + "; the module takes these as they are");
    if (!line.outDir.empty() && !MakeFolders(line.outDir, &error)) {
        ReportError(error);
        *status = kExitFailed;
        return false;
    }
    return true;
}

// The jobs in this process, through one load of the module: a batch worker's as its parent
// hands them out, else one after the other; false when the module does not load. *failed counts
// the files that failed.
bool ApplyHere(const CommandLine& line, const std::vector<Job>& jobs, const std::string& folder,
               Progress* progress, int* failed) {
    FilterModule module;
    std::string error;
    std::string modulePath = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
    if (!LoadFilterModule(modulePath, &module, &error)) {
        if (line.modulePath.empty() && !PathExists(modulePath)) {
            error +=
                " (looked for it at " + DefaultModulePlaces() + "; --module PATH names another)";
        }
        ReportError(error);
        return false;
    }
    if (line.worker) {
        *failed = ServeBatch(line, module, folder, jobs);
    } else {
        for (size_t i = 0; i < jobs.size(); ++i) {
            StartFileProgress(progress, static_cast<int>(i), jobs[i].input);
            bool done = ApplyJob(line, module, folder, jobs[i], progress);
            if (!done) ++*failed;
            FinishFileProgress(progress, jobs[i].input, done);
        }
    }
    UnloadFilterModule(&module);
    return true;
}

int RunApplyCommand(const CommandLine& line) {
    std::vector<Job> jobs;
    std::string error;
    if (!PlanJobs(line, &jobs, &error)) return ReportUsage(error);
    PictureLimits limits = line.limits;
    SetFilterBound(&limits);
    SetPictureLimits(limits);
    std::string folder;
    int status = kExitDone;
    if (!PrepareApply(line, &folder, &status)) return status;

    int failed = 0;
    Progress progress;
    if (!line.worker) StartProgress(&progress, line.quiet, line.inputs);
    std::string heldBack;
    int workers = WorkerCount(line, jobs, &heldBack);
    if (!heldBack.empty()) {
        progress.heldBack = heldBack;
        if (!line.quiet && !progress.enabled) ReportError("note: " + heldBack);
    }
    if (workers > 1) {
        failed = RunParallelBatch(line, jobs, workers, &progress);
    } else if (!ApplyHere(line, jobs, folder, &progress, &failed)) {
        return kExitFailed;
    }
    if (line.worker) return failed > 0 ? kExitFailed : kExitDone;
    FinishProgress(&progress, line.outDir.empty() ? StreamName(line.output, true)
                                                  : WithTrailingSeparator(line.outDir));
    if (failed > 0 && jobs.size() > 1) {
        ReportError(std::to_string(failed) + " of " + std::to_string(jobs.size()) +
                    " files failed");
    }
    return failed > 0 ? kExitFailed : kExitDone;
}
