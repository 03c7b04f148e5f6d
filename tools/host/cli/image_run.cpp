// image_run.cpp: the host's rows, served to the kit's run from the decoded picture.
#include "image_run.h"

#include "hostkit/module_rows.h"

namespace {

struct ImageRows {
    Image* image;
    Progress* progress;
    int rowsTaken;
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

void TakeRow(void* context, int row, int first, int count, const unsigned char* rgb) {
    auto* rows = static_cast<ImageRows*>(context);
    FromModuleRow(rgb, rows->image->channels, count, PixelAt(rows->image, row, first));
    ++rows->rowsTaken;
    ShowRowProgress(rows->progress, rows->rowsTaken, rows->image->height);
}

}  // namespace

bool FilterImage(const FilterModule& module, const std::string& settingsFolder, Image* image,
                 Progress* progress, std::string* error) {
    ImageRows rows = {image, progress, 0};
    RowPort port = {&rows, FillRow, TakeRow};
    return RunModule(module, settingsFolder, image->width, image->height, port, error);
}
