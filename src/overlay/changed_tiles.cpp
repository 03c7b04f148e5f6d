// changed_tiles.cpp: the tile record of a smoothing pass and the columns it leaves to compute.
#include "overlay/changed_tiles.h"

#include <algorithm>

ChangedTiles NoChangesKnown(int width, int height) {
    ChangedTiles tiles = {};
    tiles.tileWidth =
        int(std::max<std::int64_t>(1, (std::int64_t(width) + kTileGrid - 1) / kTileGrid));
    tiles.tileHeight =
        int(std::max<std::int64_t>(1, (std::int64_t(height) + kTileGrid - 1) / kTileGrid));
    return tiles;
}

int StretchesNearChanges(const ChangedTiles* tiles, int row, int width, Stretch* stretches) {
    if (!tiles->known) {
        stretches[0] = {1, width - 2};
        return 1;
    }
    int tileHeight = tiles->tileHeight;
    std::uint64_t bits = tiles->lastPass[row / tileHeight] |
                         tiles->lastPass[(row + 1) / tileHeight] |
                         tiles->thisPass[(row - 1) / tileHeight];
    int count = 0;
    while (bits != 0) {
        int t = __builtin_ctzll(bits);
        bits &= bits - 1;
        // A pixel reads one column on either side of its own.
        int lo = std::max(t * tiles->tileWidth - 1, 1);
        int hi = std::min((t + 1) * tiles->tileWidth, width - 2);
        if (lo > hi) continue;
        if (count > 0 && lo <= stretches[count - 1].hi + 1) {
            stretches[count - 1].hi = hi;
        } else {
            stretches[count++] = {lo, hi};
        }
    }
    return count;
}

int WithoutSpanInners(const Stretch* in, int count, const FlatSpan* spans, int spanCount,
                      Stretch* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        int from = in[i].lo;
        for (int s = 0; s < spanCount && from <= in[i].hi; ++s) {
            int innerLo = spans[s].a + 1;
            int innerHi = spans[s].b - 1;
            if (innerHi < from || innerLo > in[i].hi) continue;
            if (innerLo > from) out[n++] = {from, innerLo - 1};
            from = std::max(from, innerHi + 1);
        }
        if (from <= in[i].hi) out[n++] = {from, in[i].hi};
    }
    return n;
}

std::uint64_t MarkChanged(ChangedTiles* tiles, int row, int first, int last) {
    std::uint64_t bits = 0;
    for (int t = first / tiles->tileWidth; t <= last / tiles->tileWidth; ++t)
        bits |= std::uint64_t(1) << t;
    tiles->thisPass[row / tiles->tileHeight] |= bits;
    return bits;
}

void EndPassOfTiles(ChangedTiles* tiles) {
    for (int r = 0; r < kTileGrid; ++r) {
        tiles->lastPass[r] = tiles->thisPass[r];
        tiles->thisPass[r] = 0;
    }
    tiles->known = 1;
}
