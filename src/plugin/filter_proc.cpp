// filter_proc.cpp: the filter run, row by row over the host's row functions.
//
// The host keeps the image; the run sees one row at a time in a row buffer of its own:
//   bytes 0 to 3w - 1        result half: the overlay row, blended in place, handed back
//   bytes 3w to 6w - 1       source half: filled by the host with the image row
//   bytes 6w to 6w + 99      spare, never touched
// The host's row functions reach the run as cells that hold their addresses; a cell is read
// afresh at every call, as hosts may rely on.
#include <climits>
#include <cstdint>

#include "contract/exports.h"
#include "overlay/bevel_overlay.h"
#include "overlay/locked_block.h"
#include "plugin/blend_row.h"
#include "settings/settings.h"

// Every width the overlay takes leaves the row buffer's size within the signed 32 bits it is
// computed in, so the overlay's rule is the run's whole rule.
static_assert(std::int64_t(kMaxOverlayWidth) * 6 + 100 <= INT_MAX,
              "the row buffer of the widest overlay fits a signed 32-bit size");

extern "C" int WINAPI FilterProc(INT_PTR /*unused*/, const ImageSize* size, PutRowProc* putRow,
                                 GetRowProc* getRow, const char* folder) {
    LoadSettings(folder);
    // Refused before anything is allocated, so an image the overlay would refuse never takes a row
    // buffer of up to 2 GiB for nothing.
    if (!OverlayBitmapFits(size->width, size->height)) return 0;

    auto* buffer = static_cast<BYTE*>(AllocLockedBlock(size->width * 6 + 100));
    if (buffer == nullptr) return 0;
    BYTE* source = buffer + 3 * size->width;

    FramedOverlay framed;
    OverlayBitmap* overlay = BuildRunOverlay(size->width, size->height, &framed);
    if (overlay == nullptr) {
        FreeLockedBlock(buffer);
        return 0;
    }

    BlendWeights weights = WeightsOfTone(g_settings.tone);
    for (int row = 0; row < size->height; ++row) {
        int last = size->width - 1;
        (*getRow)(row, 0, last, source, -1);
        // The overlay's grey middle is not stored; the blend takes those pixels from the source.
        int greyFirst = 0;
        int greyLast = -1;
        ReadRunRow(framed, overlay, row, buffer, &greyFirst, &greyLast);
        BlendRowAround(buffer, source, size->width, weights, greyFirst, greyLast);
        (*putRow)(row, 0, last, buffer, -1);
    }

    FreeLockedBlock(buffer);
    FreeLockedBlock(overlay);
    return 1;
}
