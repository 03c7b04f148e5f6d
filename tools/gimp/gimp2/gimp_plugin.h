// gimp_plugin.h: the plug-in's pieces that speak to GIMP 2.10, and only they.
//
// Everything GIMP-specific lives in this folder: the procedure's registration and run modes
// (plugin_main.cpp), the real run over a drawable's pixels (drawable_run.cpp) and the dialog
// with its preview (filter_dialog.cpp). The folder above holds what any host of the module needs
// (loading it, serving rows, settings files, the preview's rendering) and knows nothing of GIMP,
// so a port to another GIMP API replaces this folder alone.
#pragma once

#include <libgimp/gimp.h>

#include <string>

#include "contract/settings_format.h"
#include "drawable_rows.h"
#include "hostkit/filter_module.h"

// The 8-bit format a drawable is served to the module in (drawable_rows.h).
ServedFormat ServedFormatOf(gint32 drawable);

// The area the filter works on: the selection's bounding box within the drawable, in the
// drawable's own coordinates (so a layer's offset does not matter); false when the selection
// leaves none of the drawable.
bool FilterAreaOf(gint32 drawable, FilterArea* area);

// Runs the module over the drawable's filter area with the settings file in folder: rows read
// from the drawable, results into its shadow buffer, merged as one undo step that GIMP clips to
// the selection. A progress bar follows the rows and is ended before it returns. false with a
// message when the module did not run; the drawable is then unchanged.
bool FilterDrawable(const FilterModule& module, gint32 drawable, const std::string& folder,
                    std::string* error);

// The dialog: the four values, starting from *values, and a live preview. true when the user
// pressed OK, with *values as the dialog left them; false (values untouched) on Cancel or close.
bool RunFilterDialog(const FilterModule& module, const std::string& title, gint32 drawable,
                     FilterSettings* values);
