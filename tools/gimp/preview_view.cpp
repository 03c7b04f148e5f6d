// preview_view.cpp: spans of the area a preview pixel stands for, their means, the selection's mix.
#include "preview_view.h"

#include <algorithm>
#include <cmath>

// Maps preview pixels to spans of area pixels and averages over those spans. PreviewSpan alone
// holds the mapping: ShownPart asks it for the first and last pixels to find the part needed, and
// ScaleToView asks it for each pixel, so both must get the same view and area size. MixBySelection
// stands apart and blends float pixels.
void PreviewSpan(int extent, int shown, double factor, int offset, int pixel, int* first,
                 int* end) {
    // An extent of 1000 shown on 200 pixels gives 5 at factor 1 and 0.5 at factor 10.
    double perPixel = extent / (shown * factor);  // area pixels a preview pixel
    int p = offset + pixel;
    int from, to;
    if (perPixel <= 1) {
        // The preview pixel's centre picks the area pixel: at 0.5, pixels 6 and 7 fall on 3.25 and
        // 3.75, both in area pixel 3.
        from = int(std::floor((p + 0.5) * perPixel));
        to = from + 1;
    } else {
        from = int(std::floor(p * perPixel));
        // A span ends where the next begins, so no area pixel is skipped or counted twice: at 2.5,
        // pixel 0 takes 0 and 1, pixel 1 takes 2 to 4.
        to = std::max(from + 1, int(std::floor((p + 1) * perPixel)));
    }
    *first = std::clamp(from, 0, std::max(0, extent - 1));
    *end = std::clamp(to, *first + 1, std::max(1, extent));
}

AreaPart ShownPart(const PreviewView& view, int areaWidth, int areaHeight) {
    // Also keeps PreviewSpan from dividing by zero.
    if (view.width <= 0 || view.height <= 0 || view.factor <= 0 || areaWidth <= 0 ||
        areaHeight <= 0) {
        return AreaPart{0, 0, 0, 0};
    }
    int x0, x1, y0, y1, unused;
    PreviewSpan(areaWidth, view.width, view.factor, view.xoff, 0, &x0, &unused);
    PreviewSpan(areaWidth, view.width, view.factor, view.xoff, view.width - 1, &unused, &x1);
    PreviewSpan(areaHeight, view.height, view.factor, view.yoff, 0, &y0, &unused);
    PreviewSpan(areaHeight, view.height, view.factor, view.yoff, view.height - 1, &unused, &y1);
    return AreaPart{x0, y0, x1 - x0, y1 - y0};
}

std::vector<unsigned char> ScaleToView(const std::vector<unsigned char>& pixels, int channels,
                                       const AreaPart& part, const PreviewView& view, int areaWidth,
                                       int areaHeight) {
    std::vector<unsigned char> out(size_t(view.width) * size_t(view.height) * size_t(channels));
    unsigned sums[4];
    for (int py = 0; py < view.height; ++py) {
        int y0, y1;
        PreviewSpan(areaHeight, view.height, view.factor, view.yoff, py, &y0, &y1);
        // Moves the span into part's own coordinates and keeps at least one row, so n below is
        // never 0. part must not be empty, as std::clamp needs ordered bounds.
        y0 = std::clamp(y0 - part.top, 0, part.height - 1);
        y1 = std::clamp(y1 - part.top, y0 + 1, part.height);
        for (int px = 0; px < view.width; ++px) {
            int x0, x1;
            PreviewSpan(areaWidth, view.width, view.factor, view.xoff, px, &x0, &x1);
            x0 = std::clamp(x0 - part.left, 0, part.width - 1);
            x1 = std::clamp(x1 - part.left, x0 + 1, part.width);
            std::fill(sums, sums + channels, 0u);
            for (int y = y0; y < y1; ++y) {
                const unsigned char* p = &pixels[(size_t(y) * part.width + x0) * channels];
                for (int x = x0; x < x1; ++x, p += channels) {
                    for (int c = 0; c < channels; ++c)
                        sums[c] += p[c];
                }
            }
            // Half of n is added to the sum to round to nearest: 11 over 4 pixels gives 13 / 4 =
            // 3, not 2.
            unsigned n = unsigned((y1 - y0) * (x1 - x0));
            unsigned char* o = &out[(size_t(py) * view.width + px) * channels];
            for (int c = 0; c < channels; ++c)
                o[c] = static_cast<unsigned char>((sums[c] + n / 2) / n);
        }
    }
    return out;
}

void MixBySelection(const std::vector<float>& original, const std::vector<float>& weights,
                    int components, std::vector<float>* result) {
    for (size_t p = 0; p < weights.size(); ++p) {
        // Clamping keeps the mix between its two inputs. A weight of 0.25 takes 0.2 towards 0.6 as
        // far as 0.3.
        float w = std::clamp(weights[p], 0.0f, 1.0f);
        for (int c = 0; c < components; ++c) {
            size_t i = p * size_t(components) + size_t(c);
            (*result)[i] = original[i] + ((*result)[i] - original[i]) * w;
        }
    }
}
