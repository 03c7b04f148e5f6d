// smooth_pass.cpp: the 3 x 3 rounded-mean pass over the overlay, whole or where it can change.
//
// Both forms compute each pixel the same way, in SmoothRun. The second leaves alone what provably
// keeps its value, by two facts about the pass.
//
// Flat areas: a pixel whose nine inputs all equal its value keeps it, since (9v + 4) / 9 = v. In a
// row whose row above (already smoothed), own row and row below hold one grey over a span, the
// span's inner pixels keep it, except that the smoothed left neighbour may carry a difference in
// from the left. That difference is followed pixel by pixel until it dies out.
//
// Unchanged inputs: the pass is a fixed function of a pixel's inputs (left neighbour and row above
// as smoothed in this pass, itself and its right neighbour and the row below as the last pass left
// them). A pixel none of whose inputs changed since the last pass gets what the last pass gave it.
// Which tiles each pass changed is kept, so a pass computes only near the last pass's changes and
// its own, which after the first few passes of a large blur are a small part of the image.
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
// value already. Returns 1 when a red byte changed; the first and last columns that changed go to
// firstChanged and lastChanged when given.
int SmoothRun(const BYTE* previous, BYTE* current, const BYTE* next, int first, int last,
              int* firstChanged = nullptr, int* lastChanged = nullptr) {
    if (first > last) return 0;
    int changed = 0;
    int firstColumn = last + 1;
    int lastColumn = first - 1;
    // Sums of the rows above and below per column, rolled along with the row's own values.
    int left = Red(current, first - 1);
    int columnA = Red(previous, first - 1) + Red(next, first - 1);
    int columnB = Red(previous, first) + Red(next, first);
    int middle = Red(current, first);
    for (int x = first; x <= last; ++x) {
        int right = Red(current, x + 1);
        int columnC = Red(previous, x + 1) + Red(next, x + 1);
        int value = (columnA + columnB + columnC + left + middle + right + 4) / 9;
        if (value != middle) {
            firstColumn = std::min(firstColumn, x);
            lastColumn = x;
            changed = 1;
        }
        SetGrey(current, x, value);
        left = value;
        columnA = columnB;
        columnB = columnC;
        middle = right;
    }
    if (changed && firstChanged != nullptr) *firstChanged = firstColumn;
    if (changed && lastChanged != nullptr) *lastChanged = lastColumn;
    return changed;
}

void ReadRows(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* previous,
              BYTE* current, BYTE* next) {
    ReadDibSpan(bitmap, row - 1, first, last, previous + 3 * first);
    ReadDibSpan(bitmap, row, first, last, current + 3 * first);
    ReadDibSpan(bitmap, row + 1, first, last, next + 3 * first);
}

// Where the row's slots hold what they should: prev and next as they stand in the bitmap, current
// as smoothed so far. Each is valid over one stretch of columns ending at its end; a read beyond
// the end starts a new stretch.
struct SlotFill {
    int rowsEnd;
    int currentEnd;
};

void FillSlots(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* previous,
               BYTE* current, BYTE* next, SlotFill* fill) {
    int from = fill->rowsEnd < first ? first : fill->rowsEnd + 1;
    if (from <= last) {
        ReadDibSpan(bitmap, row - 1, from, last, previous + 3 * from);
        ReadDibSpan(bitmap, row + 1, from, last, next + 3 * from);
        fill->rowsEnd = last;
    }
    from = fill->currentEnd < first ? first : fill->currentEnd + 1;
    if (from <= last) {
        ReadDibSpan(bitmap, row, from, last, current + 3 * from);
        fill->currentEnd = last;
    }
}

// Writes back the computed columns of a row, joining neighbouring ones into one span.
struct PendingWrite {
    int lo;
    int hi;
};

void Flush(OverlayBitmap* bitmap, int row, const BYTE* current, PendingWrite* pending) {
    if (pending->lo <= pending->hi) {
        WriteDibSpan(bitmap, row, pending->lo, pending->hi, current + 3 * pending->lo);
    }
    *pending = {0, -1};
}

void Written(OverlayBitmap* bitmap, int row, const BYTE* current, PendingWrite* pending, int lo,
             int hi) {
    if (pending->lo <= pending->hi && lo == pending->hi + 1) {
        pending->hi = hi;
        return;
    }
    Flush(bitmap, row, current, pending);
    *pending = {lo, hi};
}

// Smooths one inner row where it can change: the stretches near changes less the flat spans'
// inner columns, and onward from any computed pixel that changed, since its right neighbour then
// has a changed input. Inside a flat span that difference is followed by the span's own
// arithmetic, without reading. Returns 1 when a pixel changed; runs receives, for each area of the
// row, the columns that still hold its grey.
int SmoothRowWhereItCanChange(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                              int width, int row, const FlatAreas* flats, const FlatSpan* spans,
                              int spanCount, ChangedTiles* tiles, RowRuns* runs) {
    Stretch nearChanges[kTileGrid + 1];
    int nearCount = StretchesNearChanges(tiles, row, width, nearChanges);
    Stretch stretches[kMaxStretches];
    int count = WithoutSpanInners(nearChanges, nearCount, spans, spanCount, stretches);

    GreyGap gaps[kMaxFlatAreas];
    for (int k = 0; k < kMaxFlatAreas; ++k)
        gaps[k] = GapOf(flats->area[k]);
    auto noteComputed = [&](int first, int last) {
        for (int k = 0; k < flats->count; ++k) {
            const FlatArea& area = flats->area[k];
            if (!AreaHoldsRow(area, row)) continue;
            for (int x = std::max(first, area.left); x <= std::min(last, area.right); ++x) {
                if (Red(current, x) != area.grey) NoteOther(&gaps[k], x);
            }
        }
    };

    SlotFill fill = {-1, -1};
    PendingWrite pending = {0, -1};
    int changed = 0;
    bool leftChanged = false;
    int s = 0;  // the first stretch not yet behind x
    int span = 0;
    for (int x = 1; x <= width - 2;) {
        while (s < count && stretches[s].hi < x)
            ++s;
        bool inStretch = s < count && stretches[s].lo <= x;
        if (!leftChanged && !inStretch) {
            if (s == count) break;
            x = stretches[s].lo;
            continue;
        }
        while (span < spanCount && spans[span].b - 1 < x)
            ++span;
        if (span < spanCount && spans[span].a + 1 <= x) {
            // A flat span's inner pixel, reached only with a changed left neighbour: every other
            // input holds the span's grey.
            int grey = flats->area[spans[span].area].grey;
            int value = (8 * grey + Red(current, x - 1) + 4) / 9;
            SetGrey(current, x, value);
            fill.currentEnd = std::max(fill.currentEnd, x);
            leftChanged = value != grey;
            if (leftChanged) {
                changed = 1;
                MarkChanged(tiles, row, x, x);
                NoteOther(&gaps[spans[span].area], x);
            }
            Written(bitmap, row, current, &pending, x, x);
            ++x;
            continue;
        }
        int last = inStretch ? stretches[s].hi : x;
        FillSlots(bitmap, row, x - 1, last + 1, previous, current, next, &fill);
        int before = Red(current, last);
        int first = 0;
        int lastChanged = 0;
        if (SmoothRun(previous, current, next, x, last, &first, &lastChanged)) {
            changed = 1;
            MarkChanged(tiles, row, first, lastChanged);
        }
        noteComputed(x, last);
        Written(bitmap, row, current, &pending, x, last);
        leftChanged = Red(current, last) != before;
        x = last + 1;
    }
    Flush(bitmap, row, current, &pending);

    *runs = RowRuns();
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!AreaHoldsRow(area, row) || gaps[k].middleOther) continue;
        runs->of[k] = {true, gaps[k].lo, gaps[k].hi, area.grey};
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
                          int width, int height, FlatAreas* flats, ChangedTiles* tiles) {
    // Too small for any inner pixel: rows would be read and written back as they were.
    if (height <= 2 || width <= 2) {
        *tiles = NoChangesKnown(width, height);
        EndPassOfTiles(tiles);
        return 0;
    }

    AreaTrackers trackers = {};
    int changed = 0;
    RowRuns above = RunsOfUnchangedRow(flats, 0);
    NoteRuns(&trackers, flats, 0, above);
    for (int i = 1; i <= height - 2; ++i) {
        FlatSpan spans[kMaxFlatAreas];
        int count = FlatSpansOfRow(flats, above, i, spans);
        RowRuns runs;
        changed |= SmoothRowWhereItCanChange(bitmap, previous, current, next, width, i, flats,
                                             spans, count, tiles, &runs);
        NoteRuns(&trackers, flats, i, runs);
        above = runs;
    }
    NoteRuns(&trackers, flats, height - 1, RunsOfUnchangedRow(flats, height - 1));

    ShrinkAreas(&trackers, flats);
    EndPassOfTiles(tiles);
    return changed;
}
