// progress.cpp: the line, its fitting to the terminal, and the summary.
#include "host/batch/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/os/host_os.h"
#include "hostkit/file_paths.h"

namespace {

// The run whose line is drawn, so that a message can clear it first.
Progress* g_drawn = nullptr;

// How much of a file's time each step stands for, by what a large picture takes: decoding and
// encoding weigh more than the filter.
constexpr double kReadEnd = 0.35;
constexpr double kFilterEnd = 0.6;

// Columns a text takes: UTF-8 continuation bytes take none.
int Columns(const std::string& text) {
    int columns = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

// The last characters of a name that fit in columns, with "..." before them when cut.
std::string Shortened(const std::string& name, int columns) {
    if (Columns(name) <= columns) return name;
    if (columns < 4) return "";
    size_t start = name.size();
    int kept = 0;
    while (start > 0 && kept < columns - 3) {
        --start;
        if ((static_cast<unsigned char>(name[start]) & 0xC0) != 0x80) ++kept;
    }
    return "..." + name.substr(start);
}

double Fraction(const Progress& p) {
    double done =
        p.doneBytes + p.finishedBytes + p.currentShare * p.currentBytes + p.inFlightDoneBytes;
    if (p.totalBytes > 0) return done / p.totalBytes;
    if (p.fileCount == 0) return 0;
    return (p.filesDone + p.finished + p.currentShare + p.inFlightDone) / p.fileCount;
}

// "[2/5] name  writing  [######......]  63%", fitted to width columns.
std::string LineText(Progress& p, int width) {
    int percent = static_cast<int>(100 * Fraction(p));
    if (percent > 100) percent = 100;
    // The weights of the steps and of the files in flight are estimates: where one turns out
    // high, the line waits for the work to catch up rather than moving back.
    if (percent < p.highestPercent) percent = p.highestPercent;
    p.highestPercent = percent;
    std::string counts;
    if (p.fileCount > 1) {
        counts = "[" + std::to_string(p.filesDone) + "/" + std::to_string(p.fileCount) + "] ";
    }
    std::string what = p.name;
    std::string step = p.step;
    if (p.inFlight > 0) step = std::to_string(p.inFlight) + " in flight";
    char tail[8];
    std::snprintf(tail, sizeof tail, " %3d%%", percent);
    int fixed = Columns(counts) + (step.empty() ? 0 : Columns(step) + 2) + Columns(tail);
    // The bar takes what is left after a name of up to 30 columns, 10 to 40 cells; a narrow
    // terminal shortens the name first, then drops the bar.
    int room = width - fixed;
    int nameColumns = std::min(Columns(what), 30);
    int cells = room - nameColumns - 3;  // " [" and "]"
    if (cells < 10) {
        nameColumns = std::max(0, std::min(nameColumns, room - 13));
        cells = room - nameColumns - 3;
    }
    if (cells < 1) cells = 0;
    cells = std::min(cells, 40);
    std::string text = counts + Shortened(what, nameColumns);
    if (!step.empty()) text += (text.empty() || text.back() == ' ' ? "" : "  ") + step;
    if (cells > 0) {
        int filled = percent * cells / 100;
        text += " [" + std::string(filled, '#') + std::string(cells - filled, '.') + "]";
    }
    text += tail;
    // The parts are cut to fit above; a terminal too narrow for even those gets what fits.
    while (Columns(text) > width && !text.empty())
        text.erase(0, 1);
    return text;
}

void PassShare(Progress* p) {
    if (p->shareSink != nullptr) p->shareSink(p->shareContext, p->currentShare);
}

void Clear(Progress* p) {
    if (p->shown.empty()) return;
    std::fprintf(stderr, "\r%*s\r", Columns(p->shown), "");
    std::fflush(stderr);
    p->shown.clear();
}

}  // namespace

double InputBytes(const std::string& path) {
    std::int64_t size = 0;
    if (path == "-" || !FileSizeOf(path, &size)) return 0;
    return static_cast<double>(size);
}

bool ProgressWanted(bool quiet) {
    return !quiet && StandardErrorIsTerminal();
}

int LineColumns() {
    int terminal = TerminalColumns();
    if (terminal > 0) return terminal;
    const char* columns = std::getenv("COLUMNS");
    int value = columns != nullptr ? std::atoi(columns) : 0;
    return value > 0 ? value : 80;
}

void StartProgress(Progress* progress, bool quiet, const std::vector<std::string>& inputs) {
    progress->enabled = ProgressWanted(quiet);
    progress->columns = progress->enabled ? LineColumns() : 80;
    progress->fileCount = static_cast<int>(inputs.size());
    progress->totalBytes = 0;
    for (const std::string& input : inputs)
        progress->totalBytes += InputBytes(input);
    progress->start = std::chrono::steady_clock::now();
    if (progress->enabled) g_drawn = progress;
}

void StartFileProgress(Progress* progress, int /*index*/, const std::string& input) {
    progress->name = input == "-" ? "standard input" : FileNameOf(input);
    progress->currentBytes = InputBytes(input);
    progress->currentShare = 0;
    ShowStep(progress, ProgressStep::kRead);
}

void ShowStep(Progress* progress, ProgressStep step) {
    switch (step) {
        case ProgressStep::kRead:
            progress->step = "reading";
            progress->currentShare = 0;
            break;
        case ProgressStep::kFilter:
            progress->step = "bevelling";
            progress->currentShare = kReadEnd;
            break;
        case ProgressStep::kWrite:
            progress->step = "writing";
            progress->currentShare = kFilterEnd;
            break;
    }
    PassShare(progress);
    DrawProgress(progress);
}

void ShowRowProgress(Progress* progress, int rowsDone, int rowCount) {
    if ((!progress->enabled && progress->shareSink == nullptr) || rowCount <= 0) return;
    progress->step = "bevelling";
    progress->currentShare = kReadEnd + (kFilterEnd - kReadEnd) * rowsDone / rowCount;
    PassShare(progress);
    DrawProgress(progress);
}

void ShowWriteProgress(Progress* progress, double done) {
    if (!progress->enabled && progress->shareSink == nullptr) return;
    if (done > 1) done = 1;
    double share = kFilterEnd + (1 - kFilterEnd) * done;
    if (share <= progress->currentShare) return;
    progress->currentShare = share;
    PassShare(progress);
    DrawProgress(progress);
}

void FinishFileProgress(Progress* progress, const std::string& input, bool done) {
    progress->doneBytes += InputBytes(input);
    progress->currentBytes = 0;
    progress->currentShare = 0;
    progress->filesDone += 1;
    if (!done) progress->failed += 1;
    progress->name.clear();
    progress->step = "";
    DrawProgress(progress);
}

void DrawProgress(Progress* progress) {
    if (!progress->enabled) return;
    std::string text = LineText(*progress, progress->columns - 1);
    if (text == progress->shown) return;
    // Written over the old text, then padded where the old was longer.
    int stale = Columns(progress->shown) - Columns(text);
    std::string line = "\r" + text + std::string(stale > 0 ? stale : 0, ' ');
    if (stale > 0) line += "\r" + text;
    WriteText(stderr, line);
    std::fflush(stderr);
    progress->shown = text;
}

void ClearShownProgress() {
    if (g_drawn != nullptr) Clear(g_drawn);
}

void FinishProgress(Progress* progress, const std::string& into) {
    if (!progress->enabled) return;
    Clear(progress);
    g_drawn = nullptr;
    int done = progress->filesDone - progress->failed;
    if (done == 0) return;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    std::string count = std::to_string(done);
    if (progress->failed > 0) count += " of " + std::to_string(progress->fileCount);
    std::string what = done == 1 && progress->failed == 0 ? " picture" : " pictures";
    std::string held = progress->heldBack.empty() ? "" : " (" + progress->heldBack + ")";
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    WriteText(stderr,
              "bevelled " + count + what + " into " + into + " in " + time + " s" + held + "\n");
}
