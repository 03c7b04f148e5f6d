// flat_areas.h: the overlay's flat areas, and what a smoothing pass learns of them row by row.
//
// A flat area is a rectangle all of whose pixels hold one grey. A pass keeps, for the row it has
// just smoothed, which columns of each area still hold its grey (the row's runs); from the runs of
// the row above it finds the spans of the next row that can be left alone, and from the runs of
// all rows the areas that are still flat for the next pass.
#pragma once

#include <cstdint>

// A rectangle of the overlay (columns left..right, rows top..bottom, inclusive) all of whose
// pixels hold one grey; empty when left > right or top > bottom.
struct FlatArea {
    int left;
    int right;
    int top;
    int bottom;
    int grey;
};

// At most this many areas; no two share a pixel.
constexpr int kMaxFlatAreas = 5;
struct FlatAreas {
    int count;
    FlatArea area[kMaxFlatAreas];
};

// Columns lo..hi of a row just smoothed hold grey (valid false: nothing known).
struct RowRun {
    bool valid;
    int lo;
    int hi;
    int grey;
};

inline constexpr RowRun kNoRun = {false, 0, -1, 0};

// What is known of one row after the pass: a run for each area the row lies in, by area.
struct RowRuns {
    RowRun of[kMaxFlatAreas];
};

inline bool AreaHoldsRow(const FlatArea& area, int row) {
    return area.top <= row && row <= area.bottom && area.left <= area.right;
}

// Rows 0 and height - 1 never change: they keep what their areas claim.
RowRuns RunsOfUnchangedRow(const FlatAreas* flats, int row);

// A span a..b of the row where the row above (smoothed), the row itself and the row below all
// hold the grey of area: its inner pixels keep that grey unless the left neighbour carries a
// difference in.
struct FlatSpan {
    int a;
    int b;
    int area;
};

// The row's flat spans, from the left, given the runs of the row above; they do not overlap since
// the areas do not. spans holds kMaxFlatAreas.
int FlatSpansOfRow(const FlatAreas* flats, const RowRuns& above, int row, FlatSpan* spans);

// The stretch of an area's columns in a row that still holds the area's grey after the pass
// around the area's middle column: pixels not computed kept the grey the area claims, computed
// ones are looked at as they come, from the left.
struct GreyGap {
    int middle;
    int lo;
    int hi;
    bool middleOther;
};

GreyGap GapOf(const FlatArea& area);

// Notes a computed column that does not hold the grey; columns come from the left.
inline void NoteOther(GreyGap* gap, int column) {
    if (column < gap->middle) {
        gap->lo = column + 1;
    } else if (column == gap->middle) {
        gap->middleOther = true;
    } else if (column <= gap->hi) {
        gap->hi = column - 1;
    }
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

struct AreaTrackers {
    AreaTracker of[kMaxFlatAreas];
};

// Adds a row's runs, rows coming from the top.
void NoteRuns(AreaTrackers* trackers, const FlatAreas* flats, int row, const RowRuns& runs);

// After the last row: each area becomes the largest rectangle its rows' runs cover (empty when
// none).
void ShrinkAreas(AreaTrackers* trackers, FlatAreas* flats);
