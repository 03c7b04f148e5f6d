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

// What is known of one row after the pass: a run for each area the row lies in, by area.
struct RowRuns {
    RowRun of[kMaxFlatAreas];
};

bool HoldsRow(const FlatArea& area, int row) {
    return area.top <= row && row <= area.bottom && area.left <= area.right;
}

// Widens a run known to hold grey over lo..hi as far as its neighbours within the area's columns
// share it. The slot must hold the row's new values over the area's columns outside lo..hi.
RowRun GrowRun(const BYTE* slot, int lo, int hi, const FlatArea& area) {
    while (lo > area.left && Red(slot, lo - 1) == area.grey)
        --lo;
    while (hi < area.right && Red(slot, hi + 1) == area.grey)
        ++hi;
    return {true, lo, hi, area.grey};
}

// Rows 0 and height - 1 never change: they keep what their areas claim.
RowRuns RunsOfUnchangedRow(const FlatAreas* flats, int row) {
    RowRuns runs;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        runs.of[k] = HoldsRow(area, row) ? RowRun{true, area.left, area.right, area.grey} : kNoRun;
    }
    return runs;
}

// A span a..b of the row where the row above (smoothed), the row itself and the row below all
// hold the grey of area: its inner pixels keep that grey unless the left neighbour carries a
// difference in.
struct FlatSpan {
    int a;
    int b;
    int area;
};

// The row's flat spans, from the left; they do not overlap since the areas do not.
int FlatSpansOfRow(const FlatAreas* flats, const RowRuns& above, int row, FlatSpan* spans) {
    int count = 0;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!HoldsRow(area, row) || row + 1 > area.bottom) continue;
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

void NoteRuns(AreaTracker* trackers, const FlatAreas* flats, int row, const RowRuns& runs) {
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!HoldsRow(area, row)) continue;
        AreaTracker* tracker = &trackers[k];
        const RowRun& run = runs.of[k];
        if (!run.valid) {
            CloseBlock(tracker, row - 1, area.grey);
            continue;
        }
        if (tracker->open && std::max(tracker->lo, run.lo) > std::min(tracker->hi, run.hi)) {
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

void ReadRows(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* previous,
              BYTE* current, BYTE* next) {
    ReadDibSpan(bitmap, row - 1, first, last, previous + 3 * first);
    ReadDibSpan(bitmap, row, first, last, current + 3 * first);
    ReadDibSpan(bitmap, row + 1, first, last, next + 3 * first);
}

// Smooths one inner row around its flat spans: computes the stretches between them from the
// slots, follows into each span the difference its left neighbour carries, and writes back only
// what it computed. Returns 1 when a pixel changed; runs receives what is known after the pass.
int SmoothRowAroundSpans(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                         int width, int row, const FlatAreas* flats, const FlatSpan* spans,
                         int count, RowRuns* runs) {
    // Stretch s runs from first[s] to last[s]: before the first span, between spans, after the
    // last one. Each is read with one column on either side.
    int first[kMaxFlatAreas + 1];
    int last[kMaxFlatAreas + 1];
    for (int s = 0; s <= count; ++s) {
        first[s] = s == 0 ? 1 : spans[s - 1].b;
        last[s] = s == count ? width - 2 : spans[s].a;
        ReadRows(bitmap, row, first[s] - 1, last[s] + 1, previous, current, next);
    }
    int changed = 0;
    int cascadeEnd[kMaxFlatAreas];
    for (int s = 0; s <= count; ++s) {
        changed |= SmoothRun(previous, current, next, first[s], last[s]);
        if (s == count) break;
        // Inside the span only the left neighbour can differ from grey; follow it until the
        // mean rounds back to grey, after which every pixel up to b - 1 keeps grey.
        const FlatSpan& span = spans[s];
        int grey = flats->area[span.area].grey;
        int left = Red(current, span.a);
        int x = span.a + 1;
        for (; x <= span.b - 1 && left != grey; ++x) {
            int value = (8 * grey + left + 4) / 9;
            SetGrey(current, x, value);
            changed |= value != grey;
            left = value;
        }
        cascadeEnd[s] = x - 1;
    }
    for (int s = 0; s <= count; ++s) {
        int to = s == count ? width - 2 : cascadeEnd[s];
        if (to >= first[s]) WriteDibSpan(bitmap, row, first[s], to, current + 3 * first[s]);
    }

    *runs = RowRuns();
    for (int s = 0; s < count; ++s) {
        const FlatSpan& span = spans[s];
        if (cascadeEnd[s] + 1 <= span.b - 1) {
            runs->of[span.area] =
                GrowRun(current, cascadeEnd[s] + 1, span.b - 1, flats->area[span.area]);
        }
    }
    // An area of the row without a span was computed whole: look for its grey at its middle.
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!HoldsRow(area, row) || runs->of[k].valid) continue;
        bool spanned = false;
        for (int s = 0; s < count; ++s)
            spanned |= spans[s].area == k;
        if (spanned) continue;
        int middle = area.left + (area.right - area.left) / 2;
        if (Red(current, middle) == area.grey) runs->of[k] = GrowRun(current, middle, middle, area);
    }
    return changed;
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
    RowRuns above = RunsOfUnchangedRow(flats, 0);
    NoteRuns(trackers, flats, 0, above);
    for (int i = 1; i <= height - 2; ++i) {
        FlatSpan spans[kMaxFlatAreas];
        int count = FlatSpansOfRow(flats, above, i, spans);
        RowRuns runs;
        changed |= SmoothRowAroundSpans(bitmap, previous, current, next, width, i, flats, spans,
                                        count, &runs);
        NoteRuns(trackers, flats, i, runs);
        above = runs;
    }
    NoteRuns(trackers, flats, height - 1, RunsOfUnchangedRow(flats, height - 1));

    for (int k = 0; k < flats->count; ++k) {
        CloseBlock(&trackers[k], flats->area[k].bottom, flats->area[k].grey);
        flats->area[k] = trackers[k].found ? trackers[k].best : FlatArea{0, -1, 0, -1, 0};
    }
    return changed;
}
