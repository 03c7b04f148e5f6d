// overlay_bitmap.cpp: creation of the overlay and the clipping pixel operations.
#include "overlay/overlay_bitmap.h"

#include <cstring>

#include "overlay/locked_block.h"

namespace {

// The cast comes before the addition so that the header size counts bytes; added to the bitmap
// pointer itself, it would step over that many whole headers.
BYTE* PixelBytes(OverlayBitmap* bitmap) {
    return reinterpret_cast<BYTE*>(bitmap) + kDibHeaderBytes;
}

const BYTE* PixelBytes(const OverlayBitmap* bitmap) {
    return reinterpret_cast<const BYTE*>(bitmap) + kDibHeaderBytes;
}

// The clipped span of a row: where it starts in the block and in the buffer, and its length.
struct Span {
    std::int32_t blockOffset;   // from the first pixel byte
    std::int64_t bufferOffset;  // 3 * (-first) when first was negative
    std::int32_t bytes;
};

// 0 when the span lies outside the image; otherwise 1 and span filled (possibly 0 bytes long).
int ClipSpan(int width, int height, int stride, int row, int first, int last, Span* span) {
    if (row > height - 1 || row < 0) return 0;
    std::int64_t bufferOffset = 0;
    // Columns left of the image keep their places in the buffer. A span -2..3 in a row 10 pixels
    // wide skips 6 buffer bytes and copies the 12 bytes of columns 0..3.
    if (first < 0) {
        // Widened before the negation, since the lowest int has no positive counterpart in 32
        // bits.
        bufferOffset = 3 * -static_cast<std::int64_t>(first);
        first = 0;
    }
    if (first > width - 1) return 0;
    if (last < 0) return 0;
    if (last > width - 1) last = width - 1;
    // Row 0 is stored last. With height 4 and stride 32, row 1 from column 2 starts at 3 * 2 + 2 *
    // 32 = 70.
    span->blockOffset = 3 * first + (height - 1 - row) * stride;
    span->bufferOffset = bufferOffset;
    // A reversed span such as 5..3 would give a negative length, which memcpy would take as a huge
    // unsigned count.
    span->bytes = last < first ? 0 : (last - first + 1) * 3;
    return 1;
}

}  // namespace

OverlayBitmap* CreateOverlayBitmap(int width, int height) {
    if (!OverlayBitmapFits(width, height)) return nullptr;
    int stride = DibStride(width, 24);
    auto* bitmap = static_cast<OverlayBitmap*>(AllocLockedBlock(kDibHeaderBytes + height * stride));
    if (bitmap == nullptr) return nullptr;
    // The block arrives zeroed, so the header fields not set here are 0 and the image starts
    // black.
    bitmap->biSize = kDibHeaderBytes;
    bitmap->biWidth = width;
    bitmap->biHeight = height;
    bitmap->biPlanes = 1;
    bitmap->biBitCount = 24;
    bitmap->biCompression = BI_RGB;
    return bitmap;
}

int ReadDibSpanClipped(const OverlayBitmap* bitmap, int width, int height, int stride, int row,
                       int first, int last, BYTE* buffer) {
    Span span;
    if (!ClipSpan(width, height, stride, row, first, last, &span)) return 0;
    if (span.bytes > 0) {
        std::memcpy(buffer + span.bufferOffset, PixelBytes(bitmap) + span.blockOffset, span.bytes);
    }
    return 1;
}

int WriteDibSpanClipped(OverlayBitmap* bitmap, int width, int height, int stride, int row,
                        int first, int last, const BYTE* buffer) {
    Span span;
    if (!ClipSpan(width, height, stride, row, first, last, &span)) return 0;
    if (bitmap == nullptr) return 0;
    if (span.bytes > 0) {
        std::memcpy(PixelBytes(bitmap) + span.blockOffset, buffer + span.bufferOffset, span.bytes);
    }
    return 1;
}

int ReadDibSpan(const OverlayBitmap* bitmap, int row, int first, int last, BYTE* buffer) {
    // The header is read before any clipping, so bitmap must not be null here.
    return ReadDibSpanClipped(bitmap, bitmap->biWidth, bitmap->biHeight,
                              DibStride(bitmap->biWidth, bitmap->biBitCount), row, first, last,
                              buffer);
}

int WriteDibSpan(OverlayBitmap* bitmap, int row, int first, int last, const BYTE* buffer) {
    // Tested here as well as in the inner layer, because the arguments below already read the
    // header.
    if (bitmap == nullptr) return 0;
    return WriteDibSpanClipped(bitmap, bitmap->biWidth, bitmap->biHeight,
                               DibStride(bitmap->biWidth, bitmap->biBitCount), row, first, last,
                               buffer);
}

void SetDibPixel(OverlayBitmap* bitmap, int x, int y, int red, int green, int blue) {
    if (bitmap == nullptr) return;
    int width = bitmap->biWidth;
    int height = bitmap->biHeight;
    if (x > width - 1 || x < 0 || y < 0 || y > height - 1) return;
    BYTE* pixel =
        PixelBytes(bitmap) + 3 * x + (height - 1 - y) * DibStride(width, bitmap->biBitCount);
    // The casts keep the low eight bits without clamping: 300 is stored as 44.
    pixel[0] = static_cast<BYTE>(blue);
    pixel[1] = static_cast<BYTE>(green);
    pixel[2] = static_cast<BYTE>(red);
}
