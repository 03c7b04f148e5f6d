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
//
// Each value waits on its left neighbour's: v(x) = (r(x) + v(x - 1)) / 9, r(x) being the other
// eight inputs plus 4. Since (a + (b / 9)) / 9 = (9a + b) / 81 for integers a, b >= 0 (truncating
// division), four values at once come straight from the one before them:
//   v(x + k) = (9^k r(x + k) + ... + 9 r(x + 1) + r(x) + v(x - 1)) / 9^(k + 1),  k = 0..3,
// so the chain from value to value is one step per four pixels. The largest dividend,
// 2044 * 820 + 255, stays far inside 32 bits.
int SmoothRun(const BYTE* previous, BYTE* current, const BYTE* next, int first, int last,
              int* firstChanged = nullptr, int* lastChanged = nullptr) {
    if (first > last) return 0;
    int firstColumn = last + 1;
    int lastColumn = first - 1;
    // Sums of the rows above and below per column, rolled along with the row's own values.
    unsigned left = Red(current, first - 1);
    unsigned columnA = Red(previous, first - 1) + Red(next, first - 1);
    unsigned columnB = Red(previous, first) + Red(next, first);
    unsigned middle = Red(current, first);
    int x = first;
    // The inputs but the left neighbour of pixel x, rolled on by one column.
    auto rest = [&](int at) {
        unsigned right = Red(current, at + 1);
        unsigned columnC = Red(previous, at + 1) + Red(next, at + 1);
        unsigned sum = columnA + columnB + columnC + middle + right + 4;
        columnA = columnB;
        columnB = columnC;
        middle = right;
        return sum;
    };
    auto note = [&](int at, unsigned value) {
        if (value != unsigned(Red(current, at))) {
            if (firstColumn > last) firstColumn = at;
            lastColumn = at;
        }
        SetGrey(current, at, int(value));
    };
    for (; x + 3 <= last; x += 4) {
        unsigned r0 = rest(x);
        unsigned r1 = rest(x + 1);
        unsigned r2 = rest(x + 2);
        unsigned r3 = rest(x + 3);
        unsigned p0 = r0 + left;
        unsigned p1 = 9 * r1 + p0;
        unsigned p2 = 81 * r2 + p1;
        unsigned p3 = 729 * r3 + p2;
        note(x, p0 / 9);
        note(x + 1, p1 / 81);
        note(x + 2, p2 / 729);
        left = p3 / 6561;
        note(x + 3, left);
    }
    for (; x <= last; ++x) {
        left = (rest(x) + left) / 9;
        note(x, left);
    }
    if (lastColumn < first) return 0;
    if (firstChanged != nullptr) *firstChanged = firstColumn;
    if (lastChanged != nullptr) *lastChanged = lastColumn;
    return 1;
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

// The computed columns of a row not yet written back, neighbouring ones joined into one span.
struct PendingWrite {
    int lo;
    int hi;
};

// SmoothPassAroundFlats at one inner row, smoothed from the left. A row computes its stretches
// (the columns near changes, less the flat spans' inner columns) and, beyond them, each column
// whose left neighbour changed, since that neighbour is one of its inputs. Inside a flat span
// that difference is followed by the span's own arithmetic, without reading. The steps, in order:
// StartRow; while ReachColumnToCompute, either CarryIntoSpan or SmoothStretch; FinishRow.
template <typename Store>
struct RowOfPass {
    // The pass: fixed from row to row.
    Store* store;
    BYTE* previous;
    BYTE* current;
    BYTE* next;
    int width;
    const FlatAreas* flats;
    ChangedTiles* tiles;
    int changed;                 // some pixel changed in this pass
    std::uint64_t changedTiles;  // the tiles of the row's changed columns, as MarkChanged gives
    // The row, with its flat spans and the stretches left to compute, both sorted. runs holds the
    // row above's runs until FinishRow puts the row's own there.
    int index;
    RowRuns runs;
    FlatSpan spans[kMaxFlatAreas];
    int spanCount;
    Stretch stretches[kMaxStretches];
    int stretchCount;
    // Cursors, all moving right with the column reached.
    int column;
    int stretch;       // the first stretch not yet behind the column
    int span;          // the first flat span not yet behind the column
    bool leftChanged;  // the column's left neighbour changed in this pass
    // What the columns behind the cursors left: slots filled, writes pending, areas' grey gaps.
    SlotFill fill;
    PendingWrite pending;
    GreyGap gaps[kMaxFlatAreas];  // by area: the columns around its middle still holding its grey
};

template <typename Store>
void StartRow(RowOfPass<Store>* row, int index) {
    const FlatAreas* flats = row->flats;
    row->index = index;
    row->spanCount = FlatSpansOfRow(flats, row->runs, index, row->spans);
    Stretch nearChanges[kTileGrid + 1];
    int nearCount = StretchesNearChanges(row->tiles, index, row->width, nearChanges);
    row->stretchCount =
        WithoutSpanInners(nearChanges, nearCount, row->spans, row->spanCount, row->stretches);
    row->column = 1;
    row->stretch = 0;
    row->span = 0;
    row->leftChanged = false;
    row->fill = {-1, -1};
    row->pending = {0, -1};
    row->changedTiles = 0;
    for (int k = 0; k < flats->count; ++k)
        row->gaps[k] = GapOf(flats->area[k]);
}

// Row index when its inputs are the row above's: the row above it (smoothed) equals the one above
// that (smoothed), and the row itself and the row below (as they stand) equal the row above and
// the row itself as they stood. Every pixel then gets what the same column of the row above got,
// so the row above's bytes are copied, its changed columns marked again and its runs, true of the
// same pixels, kept for the areas that hold both rows.
template <typename Store>
void RepeatRowAbove(RowOfPass<Store>* row, int index) {
    row->store->CopyRow(index - 1, index);
    row->index = index;
    MarkChangedTiles(row->tiles, index, row->changedTiles);
    const FlatAreas* flats = row->flats;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!AreaHoldsRow(area, index - 1)) row->runs.of[k] = kNoRun;
    }
}

template <typename Store>
bool InStretch(const RowOfPass<Store>* row) {
    return row->stretch < row->stretchCount && row->stretches[row->stretch].lo <= row->column;
}

// Moves on to the next column that needs computing: the column reached when it lies in a stretch
// or its left neighbour changed, else the start of the next stretch. False when none is left.
template <typename Store>
bool ReachColumnToCompute(RowOfPass<Store>* row) {
    if (row->column > row->width - 2) return false;
    while (row->stretch < row->stretchCount && row->stretches[row->stretch].hi < row->column)
        ++row->stretch;
    if (row->leftChanged || InStretch(row)) return true;
    if (row->stretch == row->stretchCount) return false;
    row->column = row->stretches[row->stretch].lo;
    return true;
}

// Whether the column is an inner column of a flat span, moving the span cursor up to it.
template <typename Store>
bool AtSpanInner(RowOfPass<Store>* row) {
    while (row->span < row->spanCount && row->spans[row->span].b - 1 < row->column)
        ++row->span;
    return row->span < row->spanCount && row->spans[row->span].a + 1 <= row->column;
}

// Writes back the pending columns.
template <typename Store>
void FlushWrites(RowOfPass<Store>* row) {
    PendingWrite* pending = &row->pending;
    if (pending->lo <= pending->hi) {
        row->store->Write(row->index, pending->lo, pending->hi, row->current + 3 * pending->lo);
    }
    *pending = {0, -1};
}

// Columns lo..hi of current now hold their smoothed values and are to be written back.
template <typename Store>
void QueueWrite(RowOfPass<Store>* row, int lo, int hi) {
    PendingWrite* pending = &row->pending;
    if (pending->lo <= pending->hi && lo == pending->hi + 1) {
        pending->hi = hi;
        return;
    }
    FlushWrites(row);
    *pending = {lo, hi};
}

// Reads into the slots what columns first..last need and they do not hold yet.
template <typename Store>
void FillSlots(RowOfPass<Store>* row, int first, int last) {
    SlotFill* fill = &row->fill;
    int from = fill->rowsEnd < first ? first : fill->rowsEnd + 1;
    if (from <= last) {
        row->store->Read(row->index - 1, from, last, row->previous + 3 * from);
        row->store->Read(row->index + 1, from, last, row->next + 3 * from);
        fill->rowsEnd = last;
    }
    from = fill->currentEnd < first ? first : fill->currentEnd + 1;
    if (from <= last) {
        row->store->Read(row->index, from, last, row->current + 3 * from);
        fill->currentEnd = last;
    }
}

// A flat span's inner column, reached only with a changed left neighbour: every other input holds
// the span's grey, so nothing needs reading.
template <typename Store>
void CarryIntoSpan(RowOfPass<Store>* row) {
    int x = row->column;
    int area = row->spans[row->span].area;
    int grey = row->flats->area[area].grey;
    int value = (8 * grey + Red(row->current, x - 1) + 4) / 9;
    SetGrey(row->current, x, value);
    row->fill.currentEnd = std::max(row->fill.currentEnd, x);
    row->leftChanged = value != grey;
    if (row->leftChanged) {
        row->changed = 1;
        row->changedTiles |= MarkChanged(row->tiles, row->index, x, x);
        NoteOther(&row->gaps[area], x);
    }
    QueueWrite(row, x, x);
    ++row->column;
}

// Notes which of the computed columns first..last no longer hold their area's grey. Of the
// columns NoteOther would be given from the left, only three kinds tell: the last one left of the
// area's middle, the middle, and the first one right of it; so each side is looked at from the
// middle outwards and left at the first column that does not hold the grey.
template <typename Store>
void NoteComputed(RowOfPass<Store>* row, int first, int last) {
    const FlatAreas* flats = row->flats;
    const BYTE* current = row->current;
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        if (!AreaHoldsRow(area, row->index)) continue;
        GreyGap* gap = &row->gaps[k];
        int lo = std::max(first, area.left);
        int hi = std::min(last, area.right);
        if (lo > hi) continue;
        for (int x = std::min(hi, gap->middle - 1); x >= lo; --x) {
            if (Red(current, x) != area.grey) {
                NoteOther(gap, x);
                break;
            }
        }
        if (lo <= gap->middle && gap->middle <= hi && Red(current, gap->middle) != area.grey)
            NoteOther(gap, gap->middle);
        for (int x = std::max(lo, gap->middle + 1); x <= hi; ++x) {
            if (Red(current, x) != area.grey) {
                NoteOther(gap, x);
                break;
            }
        }
    }
}

// Smooths from the column to the end of its stretch, or the column alone outside any stretch.
template <typename Store>
void SmoothStretch(RowOfPass<Store>* row) {
    int x = row->column;
    int last = InStretch(row) ? row->stretches[row->stretch].hi : x;
    FillSlots(row, x - 1, last + 1);
    int before = Red(row->current, last);
    int first = 0;
    int lastChanged = 0;
    if (SmoothRun(row->previous, row->current, row->next, x, last, &first, &lastChanged)) {
        row->changed = 1;
        row->changedTiles |= MarkChanged(row->tiles, row->index, first, lastChanged);
    }
    NoteComputed(row, x, last);
    QueueWrite(row, x, last);
    row->leftChanged = Red(row->current, last) != before;
    row->column = last + 1;
}

// Writes back what is left, and gives runs, for each area of the row, the columns that still hold
// its grey.
template <typename Store>
void FinishRow(RowOfPass<Store>* row) {
    FlushWrites(row);
    const FlatAreas* flats = row->flats;
    RowRuns* runs = &row->runs;
    *runs = RowRuns();
    for (int k = 0; k < flats->count; ++k) {
        const FlatArea& area = flats->area[k];
        const GreyGap& gap = row->gaps[k];
        if (!AreaHoldsRow(area, row->index) || gap.middleOther) continue;
        runs->of[k] = {true, gap.lo, gap.hi, area.grey};
    }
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

namespace {

// The bitmap's own spans.
struct DibSpans {
    OverlayBitmap* bitmap;
    int Read(int row, int first, int last, BYTE* buffer) const {
        return ReadDibSpan(bitmap, row, first, last, buffer);
    }
    int Write(int row, int first, int last, const BYTE* buffer) {
        return WriteDibSpan(bitmap, row, first, last, buffer);
    }
    // Comparing whole rows of the plain bitmap would cost about what smoothing them does.
    bool SameRows(int, int) const { return false; }
    void CopyRow(int, int) {}
};

template <typename Store>
int PassAroundFlats(Store* store, BYTE* previous, BYTE* current, BYTE* next, int width, int height,
                    FlatAreas* flats, ChangedTiles* tiles) {
    // Too small for any inner pixel: rows would be read and written back as they were.
    if (height <= 2 || width <= 2) {
        *tiles = NoChangesKnown(width, height);
        EndPassOfTiles(tiles);
        return 0;
    }

    RowOfPass<Store> row = {};
    row.store = store;
    row.previous = previous;
    row.current = current;
    row.next = next;
    row.width = width;
    row.flats = flats;
    row.tiles = tiles;
    row.runs = RunsOfUnchangedRow(flats, 0);
    AreaTrackers trackers = {};
    NoteRuns(&trackers, flats, 0, row.runs);
    // Whether row i - 1 as it stood equalled row i, found before row i - 1 was smoothed.
    bool aboveStoodAlike = false;
    for (int i = 1; i <= height - 2; ++i) {
        bool belowStandsAlike = store->SameRows(i, i + 1);
        bool repeat =
            i >= 2 && aboveStoodAlike && belowStandsAlike && store->SameRows(i - 2, i - 1);
        aboveStoodAlike = belowStandsAlike;
        if (repeat) {
            RepeatRowAbove(&row, i);
            NoteRuns(&trackers, flats, i, row.runs);
            continue;
        }
        StartRow(&row, i);
        while (ReachColumnToCompute(&row)) {
            if (AtSpanInner(&row)) {
                CarryIntoSpan(&row);
            } else {
                SmoothStretch(&row);
            }
        }
        FinishRow(&row);
        NoteRuns(&trackers, flats, i, row.runs);
    }
    NoteRuns(&trackers, flats, height - 1, RunsOfUnchangedRow(flats, height - 1));

    ShrinkAreas(&trackers, flats);
    EndPassOfTiles(tiles);
    return row.changed;
}

}  // namespace

int SmoothPassAroundFlats(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next,
                          int width, int height, FlatAreas* flats, ChangedTiles* tiles) {
    DibSpans spans = {bitmap};
    return PassAroundFlats(&spans, previous, current, next, width, height, flats, tiles);
}

int SmoothPassAroundFlats(FramedOverlay* overlay, BYTE* previous, BYTE* current, BYTE* next,
                          FlatAreas* flats, ChangedTiles* tiles) {
    return PassAroundFlats(overlay, previous, current, next, overlay->width, overlay->height, flats,
                           tiles);
}
