// selection_mix.h: a preview's render mixed into the picture by the selection, for both GIMP
// plug-ins' dialogs (gimp2/, gimp3/), the one way GIMP mixes the real run's result.
//
// The real run writes the module's result into the drawable's shadow buffer, and GIMP's merge of
// that buffer keeps what the selection leaves out: each pixel becomes the picture's and the
// result's mixed by the selection's weight there, in linear light (both suites grab a preview with
// a feathered selection and hold it to what OK makes). So the preview reads the selection's
// weights for the part it rendered and mixes the same way, through babl's conversions to linear
// floats and back as GIMP converts, before it scales the part to the preview (preview_view.h).
//
// GIMP 2.10 and GIMP 3 name a drawable differently but read buffers alike; each dialog opens the
// selection's mask with its own API and includes this after its libgimp headers.
#pragma once

#include <vector>

#include "drawable_rows.h"
#include "preview_view.h"

// The image's selection as a preview reads it.
struct SelectionMask {
    GeglBuffer* buffer;  // the selection's weights; null when nothing is selected
    int drawableX;       // the drawable's offset in the image, where the mask lies
    int drawableY;
};

// *rendered, the module's result for part of the filter area in the served format, mixed into
// plain (the same part's pixels as they were) by the selection's weights there.
inline void MixBySelectionMask(const SelectionMask& mask, const ServedFormat& served,
                               const FilterArea& area, const AreaPart& part,
                               const std::vector<unsigned char>& plain,
                               std::vector<unsigned char>* rendered) {
    if (mask.buffer == nullptr) return;
    std::vector<float> weights(size_t(part.width) * size_t(part.height));
    GeglRectangle inImage = {area.x + part.left + mask.drawableX,
                             area.y + part.top + mask.drawableY, part.width, part.height};
    gegl_buffer_get(mask.buffer, &inImage, 1.0, babl_format("Y float"), weights.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    static const char* const kLinear[] = {"", "Y float", "YA float", "RGB float", "RGBA float"};
    const Babl* linear = babl_format_with_space(kLinear[served.channels], served.format);
    long count = long(weights.size());
    std::vector<float> original(weights.size() * size_t(served.channels));
    std::vector<float> filtered(original.size());
    babl_process(babl_fish(served.format, linear), plain.data(), original.data(), count);
    babl_process(babl_fish(served.format, linear), rendered->data(), filtered.data(), count);
    MixBySelection(original, weights, served.channels, &filtered);
    babl_process(babl_fish(linear, served.format), filtered.data(), rendered->data(), count);
}
