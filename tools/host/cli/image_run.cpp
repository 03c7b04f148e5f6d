// image_run.cpp: the host's rows, served to the kit's run from the decoded picture.
#include "image_run.h"

#include <cstring>
#include <vector>

#include "hostkit/module_rows.h"

namespace {

constexpr int kCell = 8;  // the side of a cell of KeptSource::changed

struct ImageRows {
    Image* image;
    Progress* progress;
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
        image->kept.changed.data() + static_cast<size_t>(row / kCell) * image->kept.cellColumns;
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
    if (rows->image->kept.tracked) {
        TakeMarkingChanges(rows, row, first, count, rgb);
    } else {
        FromModuleRow(rgb, rows->image->channels, count, PixelAt(rows->image, row, first));
    }
    ++rows->rowsTaken;
    ShowRowProgress(rows->progress, rows->rowsTaken, rows->image->height);
}

}  // namespace

bool FilterImage(const FilterModule& module, const std::string& settingsFolder, Image* image,
                 Progress* progress, std::string* error) {
    ImageRows rows = {image, progress, 0, {}};
    // Only a picture whose writer may keep parts of its input needs to know what changed.
    KeptSource& kept = image->kept;
    kept.tracked = kept.file != nullptr;
    if (kept.tracked) {
        kept.cellColumns = (image->width + kCell - 1) / kCell;
        kept.cellRows = (image->height + kCell - 1) / kCell;
        kept.changed.assign(static_cast<size_t>(kept.cellColumns) * kept.cellRows, 0);
    }
    RowPort port = {&rows, FillRow, TakeRow};
    return RunModule(module, settingsFolder, image->width, image->height, port, error);
}
