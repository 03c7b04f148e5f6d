// bevel_overlay.cpp: the bevel drawn into a new overlay, stage by stage.
//
// Every write replaces what is there, so the order of the stages and of the writes inside each
// stage decides what shows where bands and edges overlap: inside, then the bands (per step the
// white row before the black one, from the outside in), then the edges (per row the light pixel
// before the dark one), then the smoothing passes.
//
// The smoothing is told where the drawing left flat areas (the inside, the middle of the bands and
// of the edges) so that it spends its work along the frame only; each pass hands the next the
// tiles it changed, so that later passes work only where things still change; and the passes stop
// once one changes nothing: from then on every pass would leave the same pixels, however large
// blur is.
#include "overlay/bevel_overlay.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "overlay/framed_overlay.h"
#include "overlay/locked_block.h"
#include "overlay/smooth_pass.h"
#include "settings/settings.h"

int g_firstHollowMargin = -1;

namespace {

constexpr BYTE kInside = 128;
constexpr BYTE kTopBand = 255;
constexpr BYTE kBottomBand = 0;
constexpr int kLeftEdge = 200;
constexpr int kRightEdge = 50;

void FillSlot(BYTE* slot, int width, BYTE grey) {
    std::memset(slot, grey, 3 * std::size_t(width));
}

void DrawInside(OverlayBitmap* bitmap, BYTE* slot, int width, int height) {
    FillSlot(slot, width, kInside);
    for (int row = 0; row < height; ++row)
        WriteDibSpan(bitmap, row, 0, width - 1, slot);
}

// A settings file may ask for up to 2^31 - 1 steps. Steps past the last one that can draw change
// nothing (their rows lie outside the image or their spans hold no pixels), so the loop stops
// there instead of filling a row slot two thousand million times.
void DrawBands(OverlayBitmap* bitmap, BYTE* slot, int width, int height, int steps) {
    for (int i = 0; i < steps && i <= width - 1 - i && i < height; ++i) {
        FillSlot(slot, width, kTopBand);
        WriteDibSpan(bitmap, i, i, width - 1 - i, slot);
        FillSlot(slot, width, kBottomBand);
        WriteDibSpan(bitmap, height - 1 - i, i, width - 1 - i, slot);
    }
}

// Likewise an edge step draws nothing once it has no rows left or both its columns lie past the
// image. The steps that draw, 0 to the result - 1.
int EdgeSteps(int width, int height, int steps) {
    int j = 0;
    while (j < steps && j <= height - 1 - j && j < width)
        ++j;
    return j;
}

// Row by row: step j covers rows j to height - 1 - j, so row k takes steps 0 to min(k,
// height - 1 - k), each its light pixel before its dark one. A pixel's writes keep their order,
// as each pixel lies in one row, and the rows are walked along their bytes instead of down the
// columns.
template <typename SetPixel>
void DrawEdgesByRow(int width, int height, int steps, SetPixel set) {
    int drawn = EdgeSteps(width, height, steps);
    for (int k = 0; k < height && drawn > 0; ++k) {
        int last = std::min({drawn - 1, k, height - 1 - k});
        for (int j = 0; j <= last; ++j) {
            set(j, k, BYTE(kLeftEdge));
            set(width - 1 - j, k, BYTE(kRightEdge));
        }
    }
}

void DrawEdges(OverlayBitmap* bitmap, int width, int height, int steps) {
    DrawEdgesByRow(width, height, steps, [bitmap](int x, int y, BYTE grey) {
        SetDibPixel(bitmap, x, y, grey, grey, grey);
    });
}

// The same drawing into the run's framed overlay: the inside only where it is stored, the bands
// and the edges as above (none of them reaches the hollow). The overlay has flat areas, so no two
// edges share a pixel, and each row's light and dark pixels are drawn as two runs.
void DrawFramed(FramedOverlay* overlay, int width, int height) {
    for (int row = 0; row < height; ++row)
        overlay->Fill(row, 0, width - 1, kInside);
    for (int i = 0; i < g_settings.frameHeight && i <= width - 1 - i && i < height; ++i) {
        overlay->Fill(i, i, width - 1 - i, kTopBand);
        overlay->Fill(height - 1 - i, i, width - 1 - i, kBottomBand);
    }
    int drawn = EdgeSteps(width, height, g_settings.frameWidth);
    for (int k = 0; k < height && drawn > 0; ++k) {
        int last = std::min({drawn - 1, k, height - 1 - k});
        overlay->Fill(k, 0, last, kLeftEdge);
        overlay->Fill(k, width - 1 - last, width - 1, kRightEdge);
    }
}

// How far inside the flat inside the hollow starts: each smoothing pass eats a little further
// into the inside, so the margin grows with the passes; a spoiled attempt widens it.
int FirstHollowMargin(int blur) {
    if (g_firstHollowMargin >= 0) return g_firstHollowMargin;
    return 8 + 2 * std::clamp(blur, 0, 32);
}

}  // namespace

// The areas are the inside between the edges and the bands, the white and black bands between the
// edges and clear of the bands' slanted ends, and the light and dark edges over the rows where
// every step of them reaches. Thicker frames draw over their own steps and get none.
FlatAreas FlatAreasOfBevel(int width, int height, int frameWidth, int frameHeight) {
    FlatAreas flats = {};
    int bands = std::max(frameHeight, 0);
    int edges = std::max(frameWidth, 0);
    if (std::int64_t(bands) * 2 > height || std::int64_t(edges) * 2 > width) return flats;
    int bandSide = std::max(bands - 1, edges);
    flats.area[flats.count++] = {edges, width - 1 - edges, bands, height - 1 - bands, kInside};
    if (bands > 0) {
        flats.area[flats.count++] = {bandSide, width - 1 - bandSide, 0, bands - 1, kTopBand};
        flats.area[flats.count++] = {bandSide, width - 1 - bandSide, height - bands, height - 1,
                                     kBottomBand};
    }
    if (edges > 0) {
        flats.area[flats.count++] = {0, edges - 1, edges - 1, height - edges, kLeftEdge};
        flats.area[flats.count++] = {width - edges, width - 1, edges - 1, height - edges,
                                     kRightEdge};
    }
    return flats;
}

namespace {

// The builder's scratch block: three row slots of 3 * width bytes and 100 spare, or null when
// memory is short. The bitmap's creation has refused every width whose scratch size would leave
// the signed 32-bit range.
BYTE* AllocBuilderScratch(int width) {
    static_assert(std::int64_t(kMaxOverlayWidth) * 9 + 100 <= INT_MAX,
                  "the scratch block of the widest overlay fits a signed 32-bit size");
    return static_cast<BYTE*>(AllocLockedBlock(9 * width + 100));
}

}  // namespace

OverlayBitmap* BuildBevelOverlay(int width, int height) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(width, height);
    if (bitmap == nullptr) return nullptr;

    BYTE* scratch = AllocBuilderScratch(width);
    if (scratch == nullptr) {
        FreeLockedBlock(bitmap);
        return nullptr;
    }
    BYTE* slot0 = scratch;
    BYTE* slot1 = scratch + 3 * width;
    BYTE* slot2 = scratch + 6 * width;

    DrawInside(bitmap, slot0, width, height);
    DrawBands(bitmap, slot0, width, height, g_settings.frameHeight);
    DrawEdges(bitmap, width, height, g_settings.frameWidth);
    FlatAreas flats =
        FlatAreasOfBevel(width, height, g_settings.frameWidth, g_settings.frameHeight);
    ChangedTiles tiles = NoChangesKnown(width, height);
    for (int pass = 0; pass < g_settings.blur; ++pass) {
        if (!SmoothPassAroundFlats(bitmap, slot0, slot1, slot2, width, height, &flats, &tiles)) {
            break;
        }
    }

    FreeLockedBlock(scratch);
    return bitmap;
}

OverlayBitmap* BuildRunOverlay(int width, int height, FramedOverlay* framed) {
    // The same blocks as BuildBevelOverlay, in the same order.
    OverlayBitmap* bitmap = CreateOverlayBitmap(width, height);
    if (bitmap == nullptr) return nullptr;
    BYTE* scratch = AllocBuilderScratch(width);
    if (scratch == nullptr) {
        FreeLockedBlock(bitmap);
        return nullptr;
    }
    BYTE* slot0 = scratch;
    BYTE* slot1 = scratch + 3 * width;
    BYTE* slot2 = scratch + 6 * width;
    BYTE* pixels = reinterpret_cast<BYTE*>(bitmap) + kDibHeaderBytes;

    int attempts = 0;
    const FlatAreas drawn =
        FlatAreasOfBevel(width, height, g_settings.frameWidth, g_settings.frameHeight);
    for (int margin = FirstHollowMargin(g_settings.blur); drawn.count > 0;
         margin = 2 * margin + 8) {
        const FlatArea& inside = drawn.area[0];
        FlatArea hollow = {inside.left + margin, inside.right - margin, inside.top + margin,
                           inside.bottom - margin, kInside};
        if (hollow.left > hollow.right || hollow.top > hollow.bottom) break;
        *framed = {pixels, width, height, hollow, false, false, ++attempts};
        DrawFramed(framed, width, height);
        FlatAreas flats = drawn;
        ChangedTiles tiles = NoChangesKnown(width, height);
        for (int pass = 0; pass < g_settings.blur && !framed->spoiled; ++pass) {
            if (!SmoothPassAroundFlats(framed, slot0, slot1, slot2, &flats, &tiles)) break;
        }
        if (!framed->spoiled) {
            FreeLockedBlock(scratch);
            return bitmap;
        }
        // The block goes back to the zeros it came with, for the next attempt.
        std::memset(pixels, 0, std::size_t(framed->StoredBytes()));
    }

    // No hollow fits: the plain bitmap, drawn as BuildBevelOverlay draws it.
    *framed = {pixels, width, height, FlatArea{0, -1, 0, -1, kInside}, false, true, attempts};
    DrawInside(bitmap, slot0, width, height);
    DrawBands(bitmap, slot0, width, height, g_settings.frameHeight);
    DrawEdges(bitmap, width, height, g_settings.frameWidth);
    FlatAreas flats = drawn;
    ChangedTiles tiles = NoChangesKnown(width, height);
    for (int pass = 0; pass < g_settings.blur; ++pass) {
        if (!SmoothPassAroundFlats(bitmap, slot0, slot1, slot2, width, height, &flats, &tiles)) {
            break;
        }
    }
    FreeLockedBlock(scratch);
    return bitmap;
}

void ReadRunRow(const FramedOverlay& overlay, const OverlayBitmap* bitmap, int row, BYTE* buffer,
                int* hollowFirst, int* hollowLast) {
    *hollowFirst = 0;
    *hollowLast = -1;
    int last = overlay.width - 1;
    if (overlay.dib) {
        ReadDibSpan(bitmap, row, 0, last, buffer);
        return;
    }
    if (overlay.Crosses(row)) {
        *hollowFirst = overlay.hollow.left;
        *hollowLast = overlay.hollow.right;
        overlay.Read(row, 0, *hollowFirst - 1, buffer);
        overlay.Read(row, *hollowLast + 1, last, buffer + 3 * (*hollowLast + 1));
        return;
    }
    overlay.Read(row, 0, last, buffer);
}
