// drawable_run.cpp: the real run over a drawable, from its buffer to its shadow buffer.
//
// Each row the module asks for is read at the drawable's own depth, turned into the 8-bit pixels
// the module is served, and its result goes back through the same steps the other way; pixels the
// filter leaves as they were take their original bytes again (hostkit/deep_pixels.h), so a deeper
// image loses nothing where the bevel does not reach. GIMP's merge of the shadow buffer is one undo
// step and keeps what the selection leaves out, feathered edges included.
#include <algorithm>
#include <vector>

#include "gimp_plugin.h"
#include "hostkit/deep_pixels.h"
#include "hostkit/module_run.h"

namespace {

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
};

GeglRectangle SpanRectangle(const DrawableRows& rows, int row, int first, int count) {
    return GeglRectangle{rows.area.x + first, rows.area.y + row, count, 1};
}

void ReadSpan(DrawableRows* rows, int row, int first, int count) {
    GeglRectangle span = SpanRectangle(*rows, row, first, count);
    gegl_buffer_get(rows->source, &span, 1.0, rows->deep, rows->original.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    babl_process(rows->toServed, rows->original.data(), rows->served.data(), count);
    rows->filledRow = row;
    rows->filledFirst = first;
    rows->filledCount = count;
}

void FillFromDrawable(void* context, int row, int first, int count, unsigned char* rgb) {
    auto* rows = static_cast<DrawableRows*>(context);
    ReadSpan(rows, row, first, count);
    ToModuleRow(rows->served.data(), rows->channels, count, rgb);
}

void TakeIntoShadow(void* context, int row, int first, int count, const unsigned char* rgb) {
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
        gimp_progress_update(double(rows->rowsTaken) / rows->area.height);
    }
}

}  // namespace

ServedFormat ServedFormatOf(gint32 drawable) {
    bool grey = gimp_drawable_is_gray(drawable);
    bool alpha = gimp_drawable_has_alpha(drawable);
    // Grey is read as grey: letting babl turn colour into grey would go through linear light.
    const char* name = grey ? (alpha ? "Y'A u8" : "Y' u8") : (alpha ? "R'G'B'A u8" : "R'G'B' u8");
    int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    return ServedFormat{babl_format_with_space(name, gimp_drawable_get_format(drawable)), channels};
}

bool FilterAreaOf(gint32 drawable, FilterArea* area) {
    gint x, y, width, height;
    if (!gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height)) return false;
    *area = FilterArea{x, y, width, height};
    return width > 0 && height > 0;
}

bool FilterDrawable(const FilterModule& module, gint32 drawable, const std::string& folder,
                    std::string* error) {
    FilterArea area;
    if (!FilterAreaOf(drawable, &area)) return true;  // the selection leaves nothing to do

    ServedFormat served = ServedFormatOf(drawable);
    DrawableRows rows = {};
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

    rows.source = gimp_drawable_get_buffer(drawable);
    rows.shadow = gimp_drawable_get_shadow_buffer(drawable);
    gimp_progress_init(FilterTitle(module).c_str());
    RowPort port = {&rows, FillFromDrawable, TakeIntoShadow};
    bool done = RunModule(module, folder, area.width, area.height, port, error);
    // GIMP ends a plug-in's progress when the plug-in exits, but a caller that stays (the Script-Fu
    // console) lends its own, which would keep this one's text and Cancel button for good.
    gimp_progress_end();
    gegl_buffer_flush(rows.shadow);
    g_object_unref(rows.shadow);
    g_object_unref(rows.source);
    if (!done) {
        gimp_drawable_free_shadow(drawable);
        return false;
    }
    gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
    return true;
}
