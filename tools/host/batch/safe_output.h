// safe_output.h: an output file that appears only when it is complete.
//
// The bytes go to a new temporary file in the output's own folder (so the final rename stays on
// one file system) and the temporary file is renamed over the output only after everything was
// written and closed without error. On any failure, and on an interrupt, the temporary file is
// removed: a reader never sees a partial or empty output. A replaced file keeps its permission
// bits, and an output that is a symbolic link is replaced where the link points (the link stays).
#pragma once

#include <cstdio>
#include <string>

struct SafeOutput {
    std::string finalPath;     // as given, for messages
    std::string replacedPath;  // where the rename goes: finalPath with its links followed
    std::string tempPath;
    FILE* file = nullptr;
};

// Creates the temporary file beside finalPath. false with a message naming finalPath.
bool OpenSafeOutput(const std::string& finalPath, SafeOutput* output, std::string* error);

// Closes the temporary file and renames it into place, replacing an existing file. false with a
// message naming finalPath; the temporary file is then gone.
bool CommitSafeOutput(SafeOutput* output, std::string* error);

// Closes and removes the temporary file.
void DiscardSafeOutput(SafeOutput* output);
