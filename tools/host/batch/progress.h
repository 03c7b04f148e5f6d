// progress.h: one progress line on standard error over the whole of an apply run, and the run's
// closing summary.
//
// Drawn only when standard error is a terminal and -q was not given, so scripts and logs never
// see it. The line covers every file's reading, filtering and writing: for one picture the three
// steps, for a batch the files done and the bytes of the files in flight, weighed by their sizes.
// It is fitted to the terminal's width (one column short of it, so it never wraps), redrawn in
// place only when its text changes, and cleared before any message and at the end.
#pragma once

#include <chrono>
#include <string>
#include <vector>

enum class ProgressStep { kRead, kFilter, kWrite };

struct Progress {
    bool enabled = false;
    int columns = 80;
    int fileCount = 0;
    int filesDone = 0;
    int failed = 0;
    double totalBytes = 0;     // of every input, by their sizes on disk
    double doneBytes = 0;      // of the files done
    double currentBytes = 0;   // of the file in hand (one at a time in this process)
    double currentShare = 0;   // 0 to 1: how far the file in hand is
    double inFlightBytes = 0;  // set by a parallel run: the bytes handed out and not done
    int inFlight = 0;
    // Set by a parallel run: files finished whose report waits on a file before them. They count
    // as done, so that a file finishing out of order moves the line on rather than back.
    double finishedBytes = 0;
    int finished = 0;
    // Set by a parallel run from what its workers report: the files in flight weighed by how far
    // each is (0 to 1), by their bytes and by count.
    double inFlightDoneBytes = 0;
    double inFlightDone = 0;
    // In a parallel batch's worker, which draws no line: told of the file's share (0 to 1) each
    // time it moves, to pass on to the parent. Null elsewhere.
    void (*shareSink)(void* context, double share) = nullptr;
    void* shareContext = nullptr;
    int highestPercent = 0;  // the most the line has shown: it never shows less
    std::string heldBack;    // why a batch runs fewer workers than asked, for the summary line
    std::string name;        // the file in hand, or "" in a parallel run
    const char* step = "";
    std::string shown;  // the text on the terminal now, "" when the line is clear
    std::chrono::steady_clock::time_point start;
};

// An input's size on disk, 0 for "-" or when it cannot be told.
double InputBytes(const std::string& path);

// Whether a line should be drawn at all: a terminal, and not quiet.
bool ProgressWanted(bool quiet);

// Starts a run over these inputs ("-" counts as no bytes).
void StartProgress(Progress* progress, bool quiet, const std::vector<std::string>& inputs);

// The file in hand, 0-based, and then each step of it.
void StartFileProgress(Progress* progress, int index, const std::string& input);
void ShowStep(Progress* progress, ProgressStep step);
// Within the filter step.
void ShowRowProgress(Progress* progress, int rowsDone, int rowCount);
// Within the write step: done from 0 to 1, as the encoder reports it.
void ShowWriteProgress(Progress* progress, double done);
void FinishFileProgress(Progress* progress, const std::string& input, bool done);

// Redraws the line from the fields as they are (a parallel run sets them itself).
void DrawProgress(Progress* progress);

// Clears the line of the progress being drawn, if any, so that a message starts at the left
// margin; the next update draws it again.
void ClearShownProgress();

// Clears the line and, when drawn at all, says what was written: "bevelled 3 pictures into
// framed/ in 1.4 s".
void FinishProgress(Progress* progress, const std::string& into);
