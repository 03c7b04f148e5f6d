// gimp3_plugin.h: the plug-in's pieces that speak to GIMP 3 (libgimp 3.0), and only they.
//
// The procedure's registration, arguments and run modes live in plugin_main.cpp, the real run over
// a drawable's pixels in drawable_run.cpp, the dialog with its preview in filter_dialog.cpp. What
// any host of the module needs (loading it, serving rows, settings files, the rule for deeper
// pixels) is the host kit (tools/hostkit/), which the GIMP 2.10 plug-in and button-host use too.
#pragma once

#include <libgimp/gimp.h>

#include <string>

#include "contract/settings_format.h"
#include "drawable_rows.h"
#include "hostkit/filter_module.h"

// The 8-bit format a drawable is served to the module in (drawable_rows.h).
ServedFormat ServedFormatOf(GimpDrawable* drawable);

// The area the filter works on: the selection's bounding box within the drawable, in the
// drawable's own coordinates (so a layer's offset does not matter); false when the selection
// leaves none of the drawable.
bool FilterAreaOf(GimpDrawable* drawable, FilterArea* area);

// Runs the module over the drawable's filter area with the settings file in folder: rows read
// from the drawable, results into its shadow buffer, merged as an undo step that GIMP clips to
// the selection. The progress bar (started by the caller) follows the rows. false with a message
// when the module did not run; the drawable is then unchanged.
bool FilterDrawable(const FilterModule& module, GimpDrawable* drawable, const std::string& folder,
                    ProgressShare progress, std::string* error);

// The four values the config holds, in the settings record's order.
FilterSettings ConfigValues(GimpProcedureConfig* config);

// The dialog: the procedure's arguments, held in config, and a live preview of the drawable. true
// when the user pressed OK, with config holding the dialog's values.
bool RunFilterDialog(const FilterModule& module, GimpProcedure* procedure,
                     GimpProcedureConfig* config, const std::string& title, GimpDrawable* drawable);
