// flat_areas.cpp: runs, spans and the areas' shrinking from one smoothing pass to the next.
#include "overlay/flat_areas.h"

#include <algorithm>

RowRuns RunsOfUnchangedRow(const FlatAreas* flats, int row) {
    RowRuns runs;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        runs.of[k] =
            AreaHoldsRow(area, row) ? RowRun{true, area.left, area.right, area.grey} : kNoRun;
    }
    return runs;
}

int FlatSpansOfRow(const FlatAreas* flats, const RowRuns& above, int row, FlatSpan* spans) {
    int count = 0;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!AreaHoldsRow(area, row) || row + 1 > area.bottom) continue;
        // The row above may be flat through this area's run or through another area's of the
        // same grey; the widest overlap serves.
        FlatSpan best = {0, -1, k};
        for (int j = 0; j < flats->count; ++j) {
            const RowRun& run = above.of[j];
            if (!run.valid || run.grey != area.grey) continue;
            int a = std::max(area.left, run.lo);
            int b = std::min(area.right, run.hi);
            if (b - a > best.b - best.a) best = {a, b, k};
        }
        if (best.b - best.a < 2) continue;
        int at = count++;
        while (at > 0 && spans[at - 1].a > best.a) {
            spans[at] = spans[at - 1];
            --at;
        }
        spans[at] = best;
    }
    return count;
}

GreyGap GapOf(const FlatArea& area) {
    return {area.left + (area.right - area.left) / 2, area.left, area.right, false};
}

namespace {

void CloseBlock(AreaTracker* tracker, int lastRow, int grey) {
    if (!tracker->open) return;
    tracker->open = false;
    std::int64_t pixels =
        std::int64_t(lastRow - tracker->top + 1) * (tracker->hi - tracker->lo + 1);
    if (!tracker->found || pixels > tracker->bestPixels) {
        tracker->found = true;
        tracker->bestPixels = pixels;
        tracker->best = {tracker->lo, tracker->hi, tracker->top, lastRow, grey};
    }
}

}  // namespace

void NoteRuns(AreaTrackers* trackers, const FlatAreas* flats, int row, const RowRuns& runs) {
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!AreaHoldsRow(area, row)) continue;
        AreaTracker* tracker = &trackers->of[k];
        const RowRun& run = runs.of[k];
        if (!run.valid) {
            CloseBlock(tracker, row - 1, area.grey);
            continue;
        }
        // A row that would leave the block less than half as wide starts a block of its own.
        if (tracker->open &&
            2 * (std::min(tracker->hi, run.hi) - std::max(tracker->lo, run.lo) + 1) <
                tracker->hi - tracker->lo + 1) {
            CloseBlock(tracker, row - 1, area.grey);
        }
        if (!tracker->open) {
            tracker->open = true;
            tracker->top = row;
            tracker->lo = run.lo;
            tracker->hi = run.hi;
        } else {
            tracker->lo = std::max(tracker->lo, run.lo);
            tracker->hi = std::min(tracker->hi, run.hi);
        }
    }
}

void ShrinkAreas(AreaTrackers* trackers, FlatAreas* flats) {
    for (int k = 0; k < flats->count; ++k) {
        AreaTracker* tracker = &trackers->of[k];
        CloseBlock(tracker, flats->area[k].bottom, flats->area[k].grey);
        flats->area[k] = tracker->found ? tracker->best : FlatArea{0, -1, 0, -1, 0};
    }
}
