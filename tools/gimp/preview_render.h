// preview_render.h: what OK would produce, for the part of the picture on screen only.
//
// The bevel follows the size of the whole area the filter works on, so a preview cannot run the
// module over the visible pixels as if they were the picture. It runs the module over the whole
// area's size instead and serves real pixels only for the visible rows and columns, collecting
// only those; every other request is served nothing (the module's row buffer keeps what it held)
// and its result is dropped. The module builds its overlay and walks its rows as for the real
// run, and each pixel's result depends on its own source pixel and overlay pixel alone, so the
// visible pixels come out as the real run makes them.
#pragma once

#include <string>
#include <vector>

#include "contract/settings_format.h"
#include "hostkit/filter_module.h"

struct PreviewJob {
    int areaWidth;  // the whole area the filter works on
    int areaHeight;
    int left;  // the visible part, within the area
    int top;
    int width;
    int height;
    int channels;  // the pixels' layout (hostkit/deep_pixels.h)
    FilterSettings settings;
    // width * height pixels of the visible part, row after row; the result replaces them.
    std::vector<unsigned char> pixels;
    std::string error;  // why the module did not run, when it did not
};

// Writes the job's settings into scratchFolder (a private folder, ending with '/') and runs the
// module. false with job->error set when it did not run.
bool RenderPreview(const FilterModule& module, const std::string& scratchFolder, PreviewJob* job);
