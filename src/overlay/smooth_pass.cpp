// smooth_pass.cpp: the 3 x 3 rounded-mean pass over the overlay.
#include "overlay/smooth_pass.h"

int SmoothPass(OverlayBitmap* bitmap, BYTE* previous, BYTE* current, BYTE* next, int width,
               int height) {
    for (int i = 1; i <= height - 2; ++i) {
        ReadDibSpan(bitmap, i - 1, 0, width - 1, previous);
        ReadDibSpan(bitmap, i, 0, width - 1, current);
        ReadDibSpan(bitmap, i + 1, 0, width - 1, next);
        for (int x = 1; x <= width - 2; ++x) {
            // Only the red byte (byte 2) of each pixel is read.
            int sum = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                int red = 3 * (x + dx) + 2;
                sum += previous[red] + current[red] + next[red];
            }
            BYTE value = static_cast<BYTE>((sum + 4) / 9);
            current[3 * x] = value;
            current[3 * x + 1] = value;
            current[3 * x + 2] = value;
        }
        WriteDibSpan(bitmap, i, 0, width - 1, current);
    }
    return 1;
}
