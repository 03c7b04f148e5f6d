#include "support/reference_bevel.h"

#include <algorithm>
#include <cstdint>

namespace {

void Span(GreyRows& image, std::int64_t row, std::int64_t first, std::int64_t last, int grey) {
    std::int64_t height = image.size();
    std::int64_t width = height ? image[0].size() : 0;
    if (row < 0 || row >= height) return;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, width - 1);
    for (std::int64_t x = first; x <= last; ++x)
        image[row][x] = grey;
}

void Pixel(GreyRows& image, std::int64_t x, std::int64_t y, int grey) {
    Span(image, y, x, x, grey);
}

}  // namespace

GreyRows ReferenceBevel(int width, int height, const FilterSettings& settings) {
    GreyRows image(height, std::vector<int>(width, 128));
    for (std::int64_t i = 0; i < settings.frameHeight; ++i) {
        Span(image, i, i, width - 1 - i, 255);
        Span(image, height - 1 - i, i, width - 1 - i, 0);
    }
    for (std::int64_t j = 0; j < settings.frameWidth; ++j) {
        for (std::int64_t k = j; k <= height - 1 - j; ++k) {
            Pixel(image, j, k, 200);
            Pixel(image, width - 1 - j, k, 50);
        }
    }
    for (int pass = 0; pass < settings.blur; ++pass) {
        for (int i = 1; i <= height - 2; ++i) {
            // The row above is already smoothed, this row is smoothed in place from the left, and
            // the row below is still as it was.
            const std::vector<int>& above = image[i - 1];
            std::vector<int> row = image[i];
            const std::vector<int>& below = image[i + 1];
            for (int x = 1; x <= width - 2; ++x) {
                int sum = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    sum += above[x + dx] + row[x + dx] + below[x + dx];
                row[x] = (sum + 4) / 9;
            }
            image[i] = row;
        }
    }
    return image;
}
