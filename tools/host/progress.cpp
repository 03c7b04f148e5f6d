// progress.cpp: the bar, redrawn in place with a carriage return.
#include "progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define IsTerminal(fd) _isatty(fd)
#else
#include <unistd.h>
#define IsTerminal(fd) isatty(fd)
#endif

namespace {

constexpr int kBarCells = 30;
constexpr int kNameColumns = 28;

}  // namespace

bool ProgressWanted(bool quiet) {
    return !quiet && IsTerminal(2);
}

void StartFileProgress(Progress* progress, int fileIndex, int fileCount, const std::string& name) {
    progress->fileIndex = fileIndex;
    progress->fileCount = fileCount;
    // A longer name keeps its last 25 characters after three dots, which fills the 28 columns
    // exactly.
    progress->name = name.size() > kNameColumns ? "..." + name.substr(name.size() - 25) : name;
    // Reset before the call below, so that the new file's 0% is drawn whatever the last one
    // showed.
    progress->shownPercent = -1;
    ShowRowProgress(progress, 0, 1);
}

void ShowRowProgress(Progress* progress, int rowsDone, int rowCount) {
    if (!progress->enabled || rowCount <= 0) return;
    // The multiplication is done in long long, as 30 million rows times 100 would overflow an int.
    int percent = static_cast<int>(100LL * rowsDone / rowCount);
    if (percent == progress->shownPercent) return;
    progress->shownPercent = percent;
    char bar[kBarCells + 1];
    // Rounded down: 50% fills 15 cells, 99% fills 29, and only 100% fills all 30.
    int filled = percent * kBarCells / 100;
    for (int i = 0; i < kBarCells; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarCells] = 0;
    if (progress->fileCount > 1) {
        std::fprintf(stderr, "\r[%d/%d] %-*s [%s] %3d%%", progress->fileIndex, progress->fileCount,
                     kNameColumns, progress->name.c_str(), bar, percent);
    } else {
        std::fprintf(stderr, "\r%-*s [%s] %3d%%", kNameColumns, progress->name.c_str(), bar,
                     percent);
    }
    std::fflush(stderr);
}

void ClearProgress(Progress* progress) {
    if (!progress->enabled || progress->shownPercent < 0) return;
    // Overwrites 78 columns with spaces. The name, bar and percentage take 66, leaving 12 for the
    // file counter in front.
    std::fprintf(stderr, "\r%*s\r", kBarCells + kNameColumns + 20, "");
    std::fflush(stderr);
    progress->shownPercent = -1;
}
