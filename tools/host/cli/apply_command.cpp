// apply_command.cpp: bevel each input into its output.
//
// Everything that can be refused from the command line alone is refused before any file is
// touched. Then each file is read, bevelled and written on its own: a file that fails is reported
// by name and the others are still done.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <set>

#include "apply_job.h"
#include "commands.h"
#include "exif_orientation.h"
#include "exit_codes.h"
#include "hostkit/file_paths.h"
#include "hostkit/filter_module.h"
#include "image_run.h"
#include "image_write.h"
#include "os/host_os.h"
#include "output_format.h"
#include "picture_limits.h"
#include "progress.h"
#include "safe_output.h"
#include "settings_folder.h"
#include "standard_streams.h"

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
// given, else its own when this program writes it, else PNG's with a note for after the write
// ("x.heic: written as PNG, as .heic is no format written").
std::string BatchOutputName(const std::string& name, const std::string& format, std::string* note) {
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (!format.empty()) return stem + "." + format;
    if (FormatOfPath(name).Known()) return name;
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    *note = "written as PNG, " +
            (extension.empty() ? std::string("as its name has no extension of a format written")
                               : "as ." + extension + " is no format written") +
            " (--format EXT names another)";
    return stem + ".png";
}

bool PlanJobs(const CommandLine& line, std::vector<Job>* jobs, std::string* error) {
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
    OutputFormat named = FormatOfPath("." + line.format);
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
    std::set<std::string> outputs;
    int fromInput = 0;
    for (const std::string& input : line.inputs) {
        if (IsStandardStream(input) && ++fromInput > 1) {
            *error = "standard input (-) can be read only once";
            return false;
        }
        Job job;
        job.input = input;
        if (line.output.empty()) {
            // A picture from standard input has no name of its own to keep in the output folder.
            std::string name =
                IsStandardStream(input)
                    ? "stdin." + (line.format.empty() ? std::string("png") : line.format)
                    : BatchOutputName(FileNameOf(input), line.format, &job.note);
            job.output = WithTrailingSeparator(line.outDir) + name;
        } else {
            job.output = line.output;
        }
        job.format = IsStandardStream(job.output) ? named : FormatOfPath(job.output);
        if (FileNameOf(job.output).empty()) {
            *error = "output " + job.output + " names no file";
            return false;
        }
        if (!job.format.Known()) {
            *error = "output " + job.output +
                     ": unknown extension (known: " + OutputExtensionList() + ")";
            return false;
        }
        if (!outputs.insert(job.output).second) {
            *error = "two inputs would both be written to " + job.output;
            return false;
        }
        jobs->push_back(job);
    }
    return true;
}

bool WriteFile(const Image& image, const Job& job, const WriteOptions& options, bool replace) {
    std::string error;
    SafeOutput output;
    if (!OpenSafeOutput(job.output, replace, &output, &error)) {
        ReportError(error);
        return false;
    }
    if (!WriteImage(image, job.format, options, output.file, &error)) {
        DiscardSafeOutput(&output);
        ReportError(job.output + ": " + error);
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
bool WriteStandardOutput(const Image& image, OutputFormat format, const WriteOptions& options) {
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

bool ApplyOne(const CommandLine& line, const FilterModule& module, const std::string& folder,
              const Job& job, Progress* progress) {
    bool toOutput = IsStandardStream(job.output);
    std::string problem = toOutput ? "" : OutputProblem(job.output, line.force);
    if (!problem.empty()) {
        ReportError(problem);
        return false;
    }
    // A picture too large to take is refused before its pixels are decoded into memory.
    std::string refusal = HeaderRefusal(job.input, static_cast<std::int64_t>(InputBytes(job.input)),
                                        job.format.format);
    if (!refusal.empty()) {
        ReportError(StreamName(job.input) + ": " + refusal);
        return false;
    }
    std::string error;
    int threads = EncoderThreads(line);  // for the reader's bands and the writer's parts
    Image image;
    // A JPEG reader holds the coefficients for a JPEG writer that may keep them.
    image.kept.blocksWanted = KeepsSourceFile(job.format.format) && !line.qualityGiven;
    image.kept.turnWanted = !line.keepOrientation;
    image.kept.threads = threads;
    // Every frame or page is read, and bevelled, where the output holds them all.
    if (!ReadImage(job.input, &image, &error, FormatHoldsFrames(job.format))) {
        ReportError(error);
        return false;
    }
    if (!line.quiet) {
        for (const std::string& note : image.metadata.notes)
            ReportError("note: " + StreamName(job.input) + ": " + note);
    }
    if (!line.keepOrientation) TurnUpright(&image);
    ShowStep(progress, ProgressStep::kFilter);
    bool done = FilterImage(module, folder, &image, progress, &error);
    for (std::size_t i = 0; done && i < image.frames.size(); ++i)
        done = FilterImage(module, folder, &image.frames[i], progress, &error);
    if (!done) {
        ReportError(StreamName(job.input) + ": " + error);
        FreeImage(&image);
        return false;
    }
    bool alphaDropped =
        (image.channels == 2 || image.channels == 4) && !FormatHoldsAlpha(job.format);
    ShowStep(progress, ProgressStep::kWrite);
    WriteOptions options;
    options.quality = line.quality;
    options.qualityGiven = line.qualityGiven;
    options.threads = threads;
    options.progress = [](void* context, double done) {
        ShowWriteProgress(static_cast<Progress*>(context), done);
    };
    options.progressContext = progress;
    bool written = toOutput ? WriteStandardOutput(image, job.format, options)
                            : WriteFile(image, job, options, line.force);
    FreeImage(&image);
    if (!written) return false;
    if (!job.note.empty() && !line.quiet) {
        ReportError("note: " + StreamName(job.input) + ": " + job.note);
    }
    if (alphaDropped && !line.quiet) {
        ReportError("note: " + StreamName(job.output, true) +
                    " has no alpha channel; the picture's was left out");
    }
    return true;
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

int RunApplyCommand(const CommandLine& line) {
    std::vector<Job> jobs;
    std::string error;
    if (!PlanJobs(line, &jobs, &error)) return ReportUsage(error);
    SetPictureLimits(line.limits);
    std::string folder;
    if (!ResolveSettingsFolder(line.settingsDir, &folder, &error)) return ReportUsage(error);
    // The module would take an unreadable file as no file and run with the defaults, which are
    // not what the user saved.
    SettingsFileRead read = InspectSettingsFile(folder);
    if (read.state == SettingsFileState::kUnreadable) {
        ReportError(read.error + "; the filter would run with the defaults instead");
        return kExitFailed;
    }
    // Other hosts may have written the file, so the module runs with it as it is unless told not
    // to; either way the user hears about it (once: a batch's workers leave it to their parent).
    std::string odd = line.worker ? "" : OddSettingsText(folder);
    if (!odd.empty() && line.strictSettings) {
        ReportError(odd + "; refused (--strict-settings)");
        return kExitUsage;
    }
    if (!odd.empty()) ReportError("warning: " + odd + "; the module takes these as they are");
    if (!line.outDir.empty() && !MakeFolders(line.outDir, &error)) {
        ReportError(error);
        return kExitFailed;
    }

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
    } else {
        FilterModule module;
        std::string modulePath = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
        if (!LoadFilterModule(modulePath, &module, &error)) {
            if (line.modulePath.empty() && !PathExists(modulePath)) {
                error += " (looked for it at " + DefaultModulePlaces() +
                         "; --module PATH names another)";
            }
            ReportError(error);
            return kExitFailed;
        }
        if (line.worker) {
            failed = ServeBatch(line, module, folder, jobs);
        } else {
            for (size_t i = 0; i < jobs.size(); ++i) {
                StartFileProgress(&progress, static_cast<int>(i), jobs[i].input);
                bool done = ApplyJob(line, module, folder, jobs[i], &progress);
                if (!done) ++failed;
                FinishFileProgress(&progress, jobs[i].input, done);
            }
        }
        UnloadFilterModule(&module);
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
