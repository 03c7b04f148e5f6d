#include "support/overlay_rows.h"

OverlayBitmap* OverlayFromRows(const GreyRows& rows) {
    int height = static_cast<int>(rows.size());
    int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
    OverlayBitmap* bitmap = CreateOverlayBitmap(width, height);
    std::vector<BYTE> row(3 * width + 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(rows[y][x]);
        }
        WriteDibSpan(bitmap, y, 0, width - 1, row.data());
    }
    return bitmap;
}

GreyRows RowsOf(const OverlayBitmap* bitmap) {
    int width = bitmap->biWidth;
    GreyRows rows(bitmap->biHeight, std::vector<int>(width));
    std::vector<BYTE> row(3 * width + 3);
    for (int y = 0; y < bitmap->biHeight; ++y) {
        ReadDibSpan(bitmap, y, 0, width - 1, row.data());
        for (int x = 0; x < width; ++x)
            rows[y][x] = row[3 * x + 2];
    }
    return rows;
}

bool IsGreyWithZeroPadding(const OverlayBitmap* bitmap) {
    const BYTE* pixels = reinterpret_cast<const BYTE*>(bitmap) + kDibHeaderBytes;
    int stride = DibStride(bitmap->biWidth, 24);
    for (int stored = 0; stored < bitmap->biHeight; ++stored) {
        const BYTE* row = pixels + stored * stride;
        for (int x = 0; x < bitmap->biWidth; ++x) {
            if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) return false;
        }
        for (int i = 3 * bitmap->biWidth; i < stride; ++i) {
            if (row[i] != 0) return false;
        }
    }
    return true;
}
