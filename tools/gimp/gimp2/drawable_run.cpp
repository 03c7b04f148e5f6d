// drawable_run.cpp: the real run over a GIMP 2.10 drawable (drawable_rows.h), with its own
// progress bar.
#include "gimp_plugin.h"

ServedFormat ServedFormatOf(gint32 drawable) {
    return ServedFormatOfDrawable(drawable);
}

bool FilterAreaOf(gint32 drawable, FilterArea* area) {
    return FilterAreaOfDrawable(drawable, area);
}

bool FilterDrawable(const FilterModule& module, gint32 drawable, const std::string& folder,
                    std::string* error) {
    gimp_progress_init(FilterTitle(module).c_str());
    bool done = FilterDrawableRows(module, drawable, folder, ProgressShare{0.0, 1.0}, error);
    // GIMP ends a plug-in's progress when the plug-in exits, but a caller that stays (the Script-Fu
    // console) lends its own, which would keep this one's text and Cancel button for good.
    gimp_progress_end();
    return done;
}
