// drawable_run.cpp: the real run over a GIMP 3 drawable (drawable_rows.h), in its share of the
// caller's progress bar.
#include "gimp3_plugin.h"

ServedFormat ServedFormatOf(GimpDrawable* drawable) {
    return ServedFormatOfDrawable(drawable);
}

bool FilterAreaOf(GimpDrawable* drawable, FilterArea* area) {
    return FilterAreaOfDrawable(drawable, area);
}

bool FilterDrawable(const FilterModule& module, GimpDrawable* drawable, const std::string& folder,
                    ProgressShare progress, std::string* error) {
    return FilterDrawableRows(module, drawable, folder, progress, error);
}
