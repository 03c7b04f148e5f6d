// framed_overlay.h: the overlay as the filter run keeps it: the frame stored, the grey middle not.
//
// The run needs the overlay only to read each row once. Most of a large overlay is the grey 128
// inside, which weighs nothing in the blend; writing it, faulting its pages in and reading it back
// cost more than the rest of the run. So the run's overlay lives in the same block as a bitmap of
// its size would, but the block's pixel bytes hold the rows packed, top row first: rows outside
// the hollow whole, and rows across it without the hollow's columns. The hollow is a rectangle
// inside the bevel's flat inside, which holds 128 throughout and is never stored. Spans read and
// written through Read and Write behave as ReadDibSpan and WriteDibSpan on the full bitmap would.
//
// Whether the hollow really stays 128 depends on how far the smoothing reaches inward, which is
// not known in advance: a write of any other value into it marks the overlay spoiled, and its
// builder starts again with a smaller hollow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "overlay/flat_areas.h"
#include "overlay/overlay_bitmap.h"

constexpr BYTE kHollowGrey = 128;

struct FramedOverlay {
    BYTE* pixels;  // the block's bytes after the header
    int width;
    int height;
    FlatArea hollow;  // empty (left > right or top > bottom) when every pixel is stored
    bool spoiled;
    bool dib;      // the block holds the plain bitmap instead: no hollow, nothing packed
    int attempts;  // hollows the builder tried, the spoiled ones included

    int HollowWidth() const { return hollow.right - hollow.left + 1; }
    bool HasHollow() const { return hollow.left <= hollow.right && hollow.top <= hollow.bottom; }
    bool Crosses(int row) const {
        return hollow.top <= row && row <= hollow.bottom && hollow.left <= hollow.right;
    }

    // Where the row's stored bytes start.
    BYTE* RowBytes(int row) const {
        std::int64_t rowBytes = 3 * std::int64_t(width);
        if (!HasHollow()) return pixels + row * rowBytes;
        std::int64_t packed = 3 * std::int64_t(width - HollowWidth());
        if (row < hollow.top) return pixels + row * rowBytes;
        if (row <= hollow.bottom)
            return pixels + hollow.top * rowBytes + (row - hollow.top) * packed;
        return pixels + hollow.top * rowBytes + (hollow.bottom - hollow.top + 1) * packed +
               (row - hollow.bottom - 1) * rowBytes;
    }

    // Every byte the layout can hold: the stored bytes of all rows.
    std::int64_t StoredBytes() const {
        if (height <= 0) return 0;
        std::int64_t last = 3 * std::int64_t(Crosses(height - 1) ? width - HollowWidth() : width);
        return RowBytes(height - 1) + last - pixels;
    }

    // Pixels a..b of a row, clipped as ReadDibSpan clips, handed to visit as pieces: the stored
    // ones with their bytes, the hollow's with null. buffer is indexed from first as given.
    template <typename Visit>
    int Span(int row, int first, int last, Visit visit) const {
        if (row > height - 1 || row < 0) return 0;
        std::int64_t skip = 0;
        if (first < 0) {
            skip = -std::int64_t(first);
            first = 0;
        }
        if (first > width - 1 || last < 0) return 0;
        last = std::min(last, width - 1);
        if (last < first) return 1;
        BYTE* bytes = RowBytes(row);
        std::int64_t at = skip - first;  // buffer pixel of column x: at + x
        if (!Crosses(row)) {
            visit(at + first, bytes + 3 * std::int64_t(first), first, last);
            return 1;
        }
        int a = first;
        int b = std::min(last, hollow.left - 1);
        if (a <= b) visit(at + a, bytes + 3 * std::int64_t(a), a, b);
        a = std::max(first, hollow.left);
        b = std::min(last, hollow.right);
        if (a <= b) visit(at + a, static_cast<BYTE*>(nullptr), a, b);
        a = std::max(first, hollow.right + 1);
        if (a <= last) visit(at + a, bytes + 3 * std::int64_t(a - HollowWidth()), a, last);
        return 1;
    }

    int Read(int row, int first, int last, BYTE* buffer) const {
        return Span(row, first, last, [&](std::int64_t to, BYTE* stored, int a, int b) {
            std::size_t bytes = 3 * std::size_t(b - a + 1);
            if (stored != nullptr) {
                std::memcpy(buffer + 3 * to, stored, bytes);
            } else {
                std::memset(buffer + 3 * to, kHollowGrey, bytes);
            }
        });
    }

    int Write(int row, int first, int last, const BYTE* buffer) {
        return Span(row, first, last, [&](std::int64_t from, BYTE* stored, int a, int b) {
            std::size_t bytes = 3 * std::size_t(b - a + 1);
            if (stored != nullptr) {
                std::memcpy(stored, buffer + 3 * from, bytes);
                return;
            }
            for (std::size_t i = 0; i < bytes; ++i)
                spoiled |= buffer[3 * from + i] != kHollowGrey;
        });
    }

    // Whether two rows hold the same pixels; false also when only one of them crosses the hollow.
    bool SameRows(int a, int b) const {
        if (Crosses(a) != Crosses(b)) return false;
        return std::memcmp(RowBytes(a), RowBytes(b), StoredBytesOfRow(a)) == 0;
    }

    // Row to takes row from's pixels; both cross the hollow or neither does.
    void CopyRow(int from, int to) {
        std::memcpy(RowBytes(to), RowBytes(from), StoredBytesOfRow(to));
    }

    std::size_t StoredBytesOfRow(int row) const {
        return 3 * std::size_t(Crosses(row) ? width - HollowWidth() : width);
    }

    // Columns a..b of a row (within the image, a <= b) set to one grey.
    void Fill(int row, int a, int b, BYTE grey) {
        Span(row, a, b, [&](std::int64_t, BYTE* stored, int lo, int hi) {
            if (stored != nullptr) {
                std::memset(stored, grey, 3 * std::size_t(hi - lo + 1));
            } else {
                spoiled |= grey != kHollowGrey;
            }
        });
    }
};
