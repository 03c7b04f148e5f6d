// preview_view.h: a zoomable preview's pixels from a full-size render of the part it shows.
//
// A zoom preview shows the filter's area at a factor: at factor 1 the area's width and height fill
// the preview's, and at larger factors the preview scrolls over the area so drawn. Each preview
// pixel stands for a span of area columns and one of rows: the pixel it lies in when the preview
// is enlarged, else the pixels it covers, whose mean it shows. The render is made at full size for
// the part the preview shows and scaled here, after its mix into the picture by the selection, so
// the preview shows what OK makes of those pixels at the preview's scale.
#pragma once

#include <vector>

struct PreviewView {
    int width = 0;  // the preview's size in its own pixels
    int height = 0;
    double factor = 0;  // the zoom, 1 or more
    int xoff = 0;       // where the preview's first pixel lies within the area drawn at factor
    int yoff = 0;
    bool operator==(const PreviewView& o) const {
        return width == o.width && height == o.height && factor == o.factor && xoff == o.xoff &&
               yoff == o.yoff;
    }
};

// A part of the area, in the area's coordinates.
struct AreaPart {
    int left;
    int top;
    int width;
    int height;
};

// The area columns (or rows) preview pixel `pixel` stands for: [*first, *end), never empty within
// an area of extent > 0. shown is the preview's width (height), offset its xoff (yoff).
void PreviewSpan(int extent, int shown, double factor, int offset, int pixel, int* first, int* end);

// The part of an areaWidth x areaHeight area that the view's pixels stand for; empty (width or
// height 0) when the view or the area is.
AreaPart ShownPart(const PreviewView& view, int areaWidth, int areaHeight);

// The view's pixels (view.width x view.height, row after row) from pixels of part (at least
// ShownPart of the view), each channels bytes.
std::vector<unsigned char> ScaleToView(const std::vector<unsigned char>& pixels, int channels,
                                       const AreaPart& part, const PreviewView& view, int areaWidth,
                                       int areaHeight);

// The filter's result mixed into the plain pixels it was made from by the selection's weights
// (one a pixel over the same pixels, 1 the result, 0 the plain pixel), as GIMP merges a filter's
// result: in linear light, so both come in linear floats, components a pixel (alpha included,
// which the filter leaves as it was).
void MixBySelection(const std::vector<float>& original, const std::vector<float>& weights,
                    int components, std::vector<float>* result);
