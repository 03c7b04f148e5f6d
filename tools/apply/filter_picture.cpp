// filter_picture.cpp: the picture's rows, served to the kit's run from the decoded picture.
#include "apply/filter_picture.h"

#include <cstring>
#include <vector>

#include "hostkit/deep_pixels.h"
#include "hostkit/module_rows.h"
#include "hostkit/module_run.h"
#include "pictures/picture_depth.h"

namespace {

constexpr int kCell = ChangedCells::kCell;

struct ImageRows {
    Image* image;
    const RowsWatch* watch;
    int rowsTaken;
    std::vector<unsigned char> taken;  // a row in the picture's layout, when changes are marked
};

unsigned char* PixelAt(Image* image, int row, int first) {
    size_t rowBytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->channels);
    return image->pixels.data() + rowBytes * static_cast<size_t>(row) +
           static_cast<size_t>(first) * static_cast<size_t>(image->channels);
}

void FillRow(void* context, int row, int first, int count, unsigned char* rgb) {
    auto* rows = static_cast<ImageRows*>(context);
    ToModuleRow(PixelAt(rows->image, row, first), rows->image->channels, count, rgb);
}

// Marks the cells in which the row handed back differs from the picture's, then takes it.
void TakeMarkingChanges(ImageRows* rows, int row, int first, int count, const unsigned char* rgb) {
    Image* image = rows->image;
    int channels = image->channels;
    rows->taken.resize(static_cast<size_t>(count) * static_cast<size_t>(channels));
    FromModuleRow(rgb, channels, count, rows->taken.data());
    unsigned char* pixels = PixelAt(image, row, first);
    unsigned char* cells =
        image->changed.cells.data() + static_cast<size_t>(row / kCell) * image->changed.columns;
    int x = first;
    int end = first + count;
    while (x < end) {
        int next = (x / kCell + 1) * kCell;
        if (next > end) next = end;
        size_t at = static_cast<size_t>(x - first) * channels;
        size_t bytes = static_cast<size_t>(next - x) * channels;
        if (cells[x / kCell] == 0 && std::memcmp(pixels + at, rows->taken.data() + at, bytes) != 0)
            cells[x / kCell] = 1;
        x = next;
    }
    std::memcpy(pixels, rows->taken.data(), rows->taken.size());
}

void TakeRow(void* context, int row, int first, int count, const unsigned char* rgb) {
    auto* rows = static_cast<ImageRows*>(context);
    if (rows->image->changed.Tracked()) {
        TakeMarkingChanges(rows, row, first, count, rgb);
    } else {
        FromModuleRow(rgb, rows->image->channels, count, PixelAt(rows->image, row, first));
    }
    ++rows->rowsTaken;
    if (rows->watch->row != nullptr)
        rows->watch->row(rows->watch->context, rows->rowsTaken, rows->image->height);
}

// The kit's rule for a deep picture, once the run is over: where the filter gave a pixel's colour
// back as it was served (the file's samples brought to 8 bits), the pixel keeps its own 16-bit
// samples; elsewhere its colour takes the new 8-bit values scaled to 16 bits. Alpha, which never
// reaches the module, keeps its samples everywhere.
void SettleDeepSamples(Image* image) {
    if (image->wide.empty()) return;
    std::size_t channels = std::size_t(image->channels);
    int colour = ColourChannels(image->channels);
    std::size_t count = std::size_t(image->width) * std::size_t(image->height);
    for (std::size_t p = 0; p < count; ++p) {
        std::size_t first = p * channels;
        unsigned char served[4] = {};
        for (int c = 0; c < colour; ++c)
            served[c] = To8(image->wide[first + c]);
        if (ColourLeftAsServed(served, &image->pixels[first], image->channels)) continue;
        for (int c = 0; c < colour; ++c)
            image->wide[first + c] = static_cast<std::uint16_t>(image->pixels[first + c] * 257u);
    }
}

}  // namespace

bool FilterImage(const FilterModule& module, const std::string& settingsFolder, Image* image,
                 const RowsWatch& watch, std::string* error) {
    ImageRows rows = {image, &watch, 0, {}};
    // Only a picture whose writer may keep parts of its input needs to know what changed.
    ChangedCells& changed = image->changed;
    changed = ChangedCells();
    if (image->kept.file != nullptr) {
        changed.columns = (image->width + kCell - 1) / kCell;
        changed.rows = (image->height + kCell - 1) / kCell;
        changed.cells.assign(static_cast<size_t>(changed.columns) * changed.rows, 0);
    }
    RowPort port = {&rows, FillRow, TakeRow};
    if (!RunModule(module, settingsFolder, image->width, image->height, port, error)) return false;
    SettleDeepSamples(image);
    return true;
}
