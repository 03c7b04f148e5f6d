// progress.h: a one-line progress bar on standard error, for rows within a file and for files.
//
// Drawn only when standard error is a terminal and -q was not given, so scripts and logs never
// see it.
#pragma once

#include <string>

struct Progress {
    bool enabled = false;
    int fileIndex = 0;  // 1-based
    int fileCount = 0;
    std::string name;
    int shownPercent = -1;
};

// Whether a bar should be drawn at all: a terminal, and not quiet.
bool ProgressWanted(bool quiet);

void StartFileProgress(Progress* progress, int fileIndex, int fileCount, const std::string& name);
// Redraws when the percentage changed.
void ShowRowProgress(Progress* progress, int rowsDone, int rowCount);
// Clears the line so that messages start at the left margin.
void ClearProgress(Progress* progress);
