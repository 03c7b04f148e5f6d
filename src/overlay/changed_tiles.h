// changed_tiles.h: which tiles of the overlay a smoothing pass changed, for the next pass.
//
// A pixel none of whose inputs changed since the last pass computed it gets what the last pass
// gave it. Tiles are coarse, so the columns they yield are a superset of those that can change,
// which is all that leaving the others alone needs.
#pragma once

#include <cstdint>

#include "overlay/flat_areas.h"

// Which tiles of the overlay the last pass changed: the overlay is cut into at most
// kTileGrid x kTileGrid tiles of tileWidth x tileHeight pixels, one bit per tile.
constexpr int kTileGrid = 64;
struct ChangedTiles {
    int known;  // 0 before the first pass: any pixel may change
    int tileWidth;
    int tileHeight;
    std::uint64_t lastPass[kTileGrid];  // bit t of word r: tile (t, r) changed in the last pass
    std::uint64_t thisPass[kTileGrid];
};

// Nothing known yet, for a bitmap of width x height.
ChangedTiles NoChangesKnown(int width, int height);

// Columns first..last of a row, inclusive.
struct Stretch {
    int lo;
    int hi;
};

constexpr int kMaxStretches = kTileGrid + kMaxFlatAreas + 1;

// The inner columns of a row whose inputs may have changed since the last pass computed them,
// apart from the left neighbour's: near the tiles that the last pass changed in this row's and the
// next row's tiles, or that this pass changed in the row above's. Everything when nothing is known.
int StretchesNearChanges(const ChangedTiles* tiles, int row, int width, Stretch* stretches);

// The stretches less the inner columns a + 1..b - 1 of each flat span; both lists are sorted.
int WithoutSpanInners(const Stretch* in, int count, const FlatSpan* spans, int spanCount,
                      Stretch* out);

// Notes that columns first..last of a row changed in this pass; gives the bits of their tiles.
std::uint64_t MarkChanged(ChangedTiles* tiles, int row, int first, int last);

// Notes that the columns of these tiles (as MarkChanged gave them) changed in a row.
inline void MarkChangedTiles(ChangedTiles* tiles, int row, std::uint64_t bits) {
    tiles->thisPass[row / tiles->tileHeight] |= bits;
}

// After the last row: what this pass changed becomes what the last pass changed.
void EndPassOfTiles(ChangedTiles* tiles);
