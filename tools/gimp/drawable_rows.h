// drawable_rows.h: the real run over a drawable, from its buffer to its shadow buffer, for both
// GIMP plug-ins (gimp2/, gimp3/).
//
// Each row the module asks for is read at the drawable's own depth, turned into the 8-bit pixels
// the module is served, and its result goes back through the same steps the other way; pixels the
// filter leaves as they were take their original bytes again (hostkit/deep_pixels.h), so a deeper
// image loses nothing where the bevel does not reach. GIMP's merge of the shadow buffer is one undo
// step and keeps what the selection leaves out, feathered edges included.
//
// GIMP 2.10 names a drawable by a gint32 and GIMP 3 by a GimpDrawable*, with the calls named
// alike, so the run is written once over the handle's type; each plug-in includes this after its
// own libgimp headers and instantiates it in its drawable_run.cpp.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "hostkit/deep_pixels.h"
#include "hostkit/filter_module.h"
#include "hostkit/module_run.h"

// A drawable's pixels as the module is served them: the 8-bit format of the drawable's kind and
// colour space, and its layout (hostkit/module_rows.h: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA).
struct ServedFormat {
    const Babl* format;
    int channels;
};

// The area the filter works on: the selection's bounding box within the drawable, in the
// drawable's own coordinates (so a layer's offset does not matter).
struct FilterArea {
    int x;
    int y;
    int width;
    int height;
};

// The share of the progress bar one drawable's rows fill: from start to start + share.
struct ProgressShare {
    double start;
    double share;
};

namespace drawable_rows {

struct DrawableRows {
    GeglBuffer* source;
    GeglBuffer* shadow;
    const Babl* deep;  // the drawable's own format
    const Babl* toServed;
    const Babl* toDeep;
    FilterArea area;
    int channels;
    int pixelBytes;
    int alphaBytes;
    // The span last filled, whose original and served pixels the next take needs.
    int filledRow;
    int filledFirst;
    int filledCount;
    std::vector<unsigned char> original;
    std::vector<unsigned char> served;
    std::vector<unsigned char> received;
    std::vector<unsigned char> converted;
    int rowsTaken;
    int progressStep;
    ProgressShare progress;
};

inline GeglRectangle SpanRectangle(const DrawableRows& rows, int row, int first, int count) {
    return GeglRectangle{rows.area.x + first, rows.area.y + row, count, 1};
}

inline void ReadSpan(DrawableRows* rows, int row, int first, int count) {
    GeglRectangle span = SpanRectangle(*rows, row, first, count);
    gegl_buffer_get(rows->source, &span, 1.0, rows->deep, rows->original.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    babl_process(rows->toServed, rows->original.data(), rows->served.data(), count);
    rows->filledRow = row;
    rows->filledFirst = first;
    rows->filledCount = count;
}

inline void FillFromDrawable(void* context, int row, int first, int count, unsigned char* rgb) {
    auto* rows = static_cast<DrawableRows*>(context);
    ReadSpan(rows, row, first, count);
    ToModuleRow(rows->served.data(), rows->channels, count, rgb);
}

inline void TakeIntoShadow(void* context, int row, int first, int count, const unsigned char* rgb) {
    auto* rows = static_cast<DrawableRows*>(context);
    if (row != rows->filledRow || first != rows->filledFirst || count != rows->filledCount) {
        ReadSpan(rows, row, first, count);
    }
    size_t bytes = size_t(count) * size_t(rows->channels);
    std::copy(rows->served.begin(), rows->served.begin() + long(bytes), rows->received.begin());
    FromModuleRow(rgb, rows->channels, count, rows->received.data());
    babl_process(rows->toDeep, rows->received.data(), rows->converted.data(), count);
    KeepUnchangedPixels(DeepRow{rows->served.data(), rows->received.data(), rows->channels,
                                rows->original.data(), rows->converted.data(), rows->pixelBytes,
                                rows->alphaBytes, count});
    GeglRectangle span = SpanRectangle(*rows, row, first, count);
    gegl_buffer_set(rows->shadow, &span, 0, rows->deep, rows->converted.data(),
                    GEGL_AUTO_ROWSTRIDE);
    ++rows->rowsTaken;
    if (rows->rowsTaken % rows->progressStep == 0) {
        gimp_progress_update(rows->progress.start +
                             rows->progress.share * rows->rowsTaken / rows->area.height);
    }
}

}  // namespace drawable_rows

template <typename Drawable>
ServedFormat ServedFormatOfDrawable(Drawable drawable) {
    bool grey = gimp_drawable_is_gray(drawable);
    bool alpha = gimp_drawable_has_alpha(drawable);
    // Grey is read as grey: letting babl turn colour into grey would go through linear light.
    const char* name = grey ? (alpha ? "Y'A u8" : "Y' u8") : (alpha ? "R'G'B'A u8" : "R'G'B' u8");
    int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    return ServedFormat{babl_format_with_space(name, gimp_drawable_get_format(drawable)), channels};
}

template <typename Drawable>
bool FilterAreaOfDrawable(Drawable drawable, FilterArea* area) {
    gint x, y, width, height;
    if (!gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height)) return false;
    *area = FilterArea{x, y, width, height};
    return width > 0 && height > 0;
}

template <typename Drawable>
bool FilterDrawableRows(const FilterModule& module, Drawable drawable, const std::string& folder,
                        ProgressShare progress, std::string* error) {
    FilterArea area;
    if (!FilterAreaOfDrawable(drawable, &area)) return true;  // the selection leaves nothing to do

    ServedFormat served = ServedFormatOfDrawable(drawable);
    drawable_rows::DrawableRows rows = {};
    rows.deep = gimp_drawable_get_format(drawable);
    rows.toServed = babl_fish(rows.deep, served.format);
    rows.toDeep = babl_fish(served.format, rows.deep);
    rows.area = area;
    rows.channels = served.channels;
    rows.pixelBytes = babl_format_get_bytes_per_pixel(rows.deep);
    rows.alphaBytes = babl_format_has_alpha(rows.deep)
                          ? rows.pixelBytes / babl_format_get_n_components(rows.deep)
                          : 0;
    rows.filledRow = -1;
    size_t width = size_t(area.width);
    rows.original.resize(width * size_t(rows.pixelBytes));
    rows.converted.resize(width * size_t(rows.pixelBytes));
    rows.served.resize(width * size_t(rows.channels));
    rows.received.resize(width * size_t(rows.channels));
    rows.progressStep = area.height / 100 > 0 ? area.height / 100 : 1;
    rows.progress = progress;

    rows.source = gimp_drawable_get_buffer(drawable);
    rows.shadow = gimp_drawable_get_shadow_buffer(drawable);
    RowPort port = {&rows, drawable_rows::FillFromDrawable, drawable_rows::TakeIntoShadow};
    bool done = RunModule(module, folder, area.width, area.height, port, error);
    gegl_buffer_flush(rows.shadow);
    g_object_unref(rows.shadow);
    g_object_unref(rows.source);
    if (!done) {
        gimp_drawable_free_shadow(drawable);
        return false;
    }
    gimp_progress_update(progress.start + progress.share);
    gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
    return true;
}
