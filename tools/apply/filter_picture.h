// filter_picture.h: the module's filter over a decoded picture the caller keeps.
//
// The module sees the picture only through the host kit's row service (hostkit/module_run.h),
// three bytes a pixel in the kit's layouts (hostkit/module_rows.h): grey goes out as three equal
// bytes, alpha never leaves the host. A picture whose input is kept for its writer has the cells
// the filter changed marked (ChangedCells); a picture with 16 bits a channel has its deep samples
// settled by the kit's rule once the run is over (hostkit/deep_pixels.h), so that its writer
// writes them as they stand.
#pragma once

#include <string>

#include "hostkit/filter_module.h"
#include "pictures/image.h"

// Told of each row the module hands back: rowsDone of rowCount.
struct RowsWatch {
    void* context = nullptr;
    void (*row)(void* context, int rowsDone, int rowCount) = nullptr;
};

// Runs the filter over the image in place. false with a reason (without the file's name) when
// the picture is too large or the module could not run.
bool FilterImage(const FilterModule& module, const std::string& settingsFolder, Image* image,
                 const RowsWatch& watch, std::string* error);
