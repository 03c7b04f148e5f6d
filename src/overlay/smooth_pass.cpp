// smooth_pass.cpp: the 3 x 3 rounded-mean pass over the overlay, whole or around flat areas.
//
// Both forms compute each pixel the same way, in SmoothRun. The flat-aware form rests on one fact:
// a pixel whose nine inputs all equal its value keeps it, since (9v + 4) / 9 = v. In a row whose
// row above (already smoothed), own row and row below are known to hold one grey over a span, the
// pixels of the span keep it, except that the smoothed left neighbour may carry a difference in
// from the left. That difference is followed pixel by pixel until it dies out; the rest of the
// span is skipped, neither read nor written.
#include "overlay/smooth_pass.h"

#include <algorithm>
#include <cstdint>

namespace {

void SetGrey(BYTE* slot, int x, int value) {
    slot[3 * x] = slot[3 * x + 1] = slot[3 * x + 2] = static_cast<BYTE>(value);
}

int Red(const BYTE* slot, int x) {
    return slot[3 * x + 2];
}

// Smooths pixels first..last of the current row in place (1 <= first, last <= width - 2). The
// slots must hold columns first - 1 to last + 1; current's column first - 1 holds its smoothed
// value already. Returns 1 when a red byte changed.
int SmoothRun(const BYTE* previous, BYTE* current, const BYTE* next, int first, int last) {
    if (first > last) return 0;
    int changed = 0;
    // Sums of the rows above and below per column, rolled along with the row's own values.
    int left = Red(current, first - 1);
    int columnA = Red(previous, first - 1) + Red(next, first - 1);
    int columnB = Red(previous, first) + Red(next, first);
    int middle = Red(current, first);
    for (int x = first; x <= last; ++x) {
        int right = Red(current, x + 1);
        int columnC = Red(previous, x + 1) + Red(next, x + 1);
        int value = (columnA + columnB + columnC + left + middle + right + 4) / 9;
        changed |= value != middle;
        SetGrey(current, x, value);
        left = value;
        columnA = columnB;
        columnB = columnC;
        middle = right;
    }
    return changed;
}

// Columns lo..hi of a row just smoothed hold grey (valid false: nothing known).
struct RowRun {
    bool valid;
    int lo;
    int hi;
    int grey;
};

constexpr RowRun kNoRun = {false, 0, -1, 0};

// Widens a run known to hold grey over lo..hi as far as the slot's neighbours share it. The slot
// must hold the row's new values from column 0 up to lo - 1 and from hi + 1 to width - 1.
RowRun GrowRun(const BYTE* slot, int lo, int hi, int grey, int width) {
    while (lo > 0 && Red(slot, lo - 1) == grey)
        --lo;
    while (hi < width - 1 && Red(slot, hi + 1) == grey)
        ++hi;
    return {true, lo, hi, grey};
}

int AreaOfRow(const FlatAreas* flats, int row) {
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (area.top <= row && row <= area.bottom && area.left <= area.right) return k;
    }
    return -1;
}

// Rows 0 and height - 1 never change: they keep what their area claims.
RowRun RunOfUnchangedRow(const FlatAreas* flats, int row) {
    int k = AreaOfRow(flats, row);
    if (k < 0) return kNoRun;
    const FlatArea& area = flats->area[k];
    return {true, area.left, area.right, area.grey};
}

// Gathers, for one area, the runs of its rows after the pass into the largest rectangle they
// cover: consecutive rows with runs, the columns all of them share.
struct AreaTracker {
    bool open;
    int top;
    int lo;
    int hi;
    bool found;
    FlatArea best;
    std::int64_t bestPixels;
};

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

void NoteRun(AreaTracker* trackers, const FlatAreas* flats, int row, const RowRun& run) {
    int k = AreaOfRow(flats, row);
    if (k < 0) return;
    AreaTracker* tracker = &trackers[k];
    int grey = flats->area[k].grey;
    if (!run.valid || run.grey != grey) {
        CloseBlock(tracker, row - 1, grey);
        return;
    }
    if (tracker->open && std::max(tracker->lo, run.lo) > std::min(tracker->hi, run.hi)) {
        CloseBlock(tracker, row - 1, grey);
    }
    if (!tracker->open) {
        *tracker = {true, row, run.lo, run.hi, tracker->found, tracker->best, tracker->bestPixels};
    } else {
        tracker->lo = std::max(tracker->lo, run.lo);
        tracker->hi = std::min(tracker->hi, run.hi);
    }
}

void ReadRows(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* previous,
              BYTE* current, BYTE* next) {
    ReadDibSpan(bitmap, row - 1, first, last, previous + 3 * first);
    ReadDibSpan(bitmap, row, first, last, current + 3 * first);
    ReadDibSpan(bitmap, row + 1, first, last, next + 3 * first);
}

}  // namespace

int SmoothPass(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next, int width,
               int height) {
    for (int i = 1; i <= height - 2; ++i) {
        ReadRows(bitmap, i, 0, width - 1, previous, current, next);
        SmoothRun(previous, current, next, 1, width - 2);
        WriteDibSpan(bitmap, i, 0, width - 1, current);
    }
    return 1;
}

int SmoothPassAroundFlats(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                          int width, int height, FlatAreas* flats) {
    // Too small for any inner pixel: rows would be read and written back as they were.
    if (height <= 2 || width <= 2) return 0;

    AreaTracker trackers[kMaxFlatAreas] = {};
    int changed = 0;
    RowRun above = RunOfUnchangedRow(flats, 0);
    NoteRun(trackers, flats, 0, above);
    for (int i = 1; i <= height - 2; ++i) {
        int k = AreaOfRow(flats, i);
        const FlatArea* area = k < 0 ? nullptr : &flats->area[k];
        // The span a..b where the row above (smoothed), this row and the row below share one grey.
        int a = 0;
        int b = -1;
        if (area != nullptr && i + 1 <= area->bottom && above.valid && above.grey == area->grey) {
            a = std::max(area->left, above.lo);
            b = std::min(area->right, above.hi);
        }
        RowRun run = kNoRun;
        if (b - a >= 2) {
            int grey = area->grey;
            ReadRows(bitmap, i, 0, a + 1, previous, current, next);
            ReadRows(bitmap, i, b - 1, width - 1, previous, current, next);
            changed |= SmoothRun(previous, current, next, 1, a);
            // Inside the span only the left neighbour can differ from grey; follow it until the
            // mean rounds back to grey, after which every pixel up to b - 1 keeps grey.
            int left = Red(current, a);
            int x = a + 1;
            for (; x <= b - 1 && left != grey; ++x) {
                int value = (8 * grey + left + 4) / 9;
                SetGrey(current, x, value);
                changed |= value != grey;
                left = value;
            }
            int end = x - 1;
            changed |= SmoothRun(previous, current, next, b, width - 2);
            if (end >= 1) WriteDibSpan(bitmap, i, 1, end, current + 3);
            WriteDibSpan(bitmap, i, b, width - 2, current + 3 * b);
            if (end + 1 <= b - 1) run = GrowRun(current, end + 1, b - 1, grey, width);
        } else {
            ReadRows(bitmap, i, 0, width - 1, previous, current, next);
            changed |= SmoothRun(previous, current, next, 1, width - 2);
            WriteDibSpan(bitmap, i, 0, width - 1, current);
            if (area != nullptr) {
                int middle = area->left + (area->right - area->left) / 2;
                if (Red(current, middle) == area->grey) {
                    run = GrowRun(current, middle, middle, area->grey, width);
                }
            }
        }
        NoteRun(trackers, flats, i, run);
        above = run;
    }
    NoteRun(trackers, flats, height - 1, RunOfUnchangedRow(flats, height - 1));

    for (int k = 0; k < flats->count; ++k) {
        CloseBlock(&trackers[k], flats->area[k].bottom, flats->area[k].grey);
        flats->area[k] = trackers[k].found ? trackers[k].best : FlatArea{0, -1, 0, -1, 0};
    }
    return changed;
}
