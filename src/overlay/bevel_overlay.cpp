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

#include "overlay/locked_block.h"
#include "overlay/smooth_pass.h"
#include "settings/settings.h"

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
// image.
void DrawEdges(OverlayBitmap* bitmap, int width, int height, int steps) {
    for (int j = 0; j < steps && j <= height - 1 - j && j < width; ++j) {
        for (int k = j; k <= height - 1 - j; ++k) {
            SetDibPixel(bitmap, j, k, kLeftEdge, kLeftEdge, kLeftEdge);
            SetDibPixel(bitmap, width - 1 - j, k, kRightEdge, kRightEdge, kRightEdge);
        }
    }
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

OverlayBitmap* BuildBevelOverlay(int width, int height) {
    OverlayBitmap* bitmap = CreateOverlayBitmap(width, height);
    if (bitmap == nullptr) return nullptr;

    // Three row slots of 3 * width bytes and 100 spare. The bitmap's creation has refused every
    // width whose scratch size would leave the signed 32-bit range.
    static_assert(std::int64_t(kMaxOverlayWidth) * 9 + 100 <= INT_MAX,
                  "the scratch block of the widest overlay fits a signed 32-bit size");
    auto* scratch = static_cast<BYTE*>(AllocLockedBlock(9 * width + 100));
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
