// safe_output.h: an output file that appears only when it is complete.
//
// The bytes go to a new temporary file in the output's own folder (so the final rename stays on
// one file system) and the temporary file is renamed over the output only after everything was
// written, flushed to disk and closed without error. Without replace the rename refuses a file that
// appeared at the output meanwhile, so nothing is written over that the user did not allow. Only
// regular files are ever replaced: a FIFO, a device, a socket, a folder or a loop of symbolic links
// at the output is refused. On any failure, and on an interrupt, the temporary file is
// removed: a reader never sees a partial or empty output. A replaced file keeps its permission
// bits, and an output that is a symbolic link is replaced where the link points (the link stays).
#pragma once

#include <cstdio>
#include <string>

struct SafeOutput {
    std::string finalPath;     // as given, for messages
    std::string replacedPath;  // where the rename goes: finalPath with its links followed
    std::string tempPath;
    bool replace = false;  // --force: an existing regular file may be replaced
    FILE* file = nullptr;
};

// "" when the output may be written now; else why not, naming finalPath ("exists; pass --force to
// replace it", "is a FIFO, not a regular file; not replaced", ...). Checked before the work starts
// and again when the output is opened and committed.
std::string OutputProblem(const std::string& finalPath, bool replace);

// Creates the temporary file beside finalPath. false with a message naming finalPath.
bool OpenSafeOutput(const std::string& finalPath, bool replace, SafeOutput* output,
                    std::string* error);

// Flushes and closes the temporary file and renames it into place (over an existing regular file
// only when replace was given). false with a message naming finalPath; the temporary file is then
// gone.
bool CommitSafeOutput(SafeOutput* output, std::string* error);

// Closes and removes the temporary file.
void DiscardSafeOutput(SafeOutput* output);
