// image_run.h: the module's filter over a decoded picture the host keeps.
//
// The module sees the picture only through the host kit's row service (hostkit/module_run.h),
// three bytes a pixel in the kit's layouts (hostkit/module_rows.h): grey goes out as three equal
// bytes, alpha never leaves the host. Each row handed back moves the progress bar.
#pragma once

#include <string>

#include "hostkit/module_run.h"
#include "image.h"
#include "progress.h"

// Runs the filter over the image in place. false with a reason (without the file's name) when
// the picture is too large or the module could not run.
bool FilterImage(const FilterModule& module, const std::string& settingsFolder, Image* image,
                 Progress* progress, std::string* error);
