// module_run.h: one run of the module's filter over a picture that the caller serves row by row.
//
// The module asks for each row in turn through its row functions, three bytes a pixel, and hands
// each result back the same way. A RowPort is the caller's side of that conversation: where the
// rows come from and where the results go. The module's row functions carry no context, and
// calls into the module never overlap (it keeps its settings in a global), so one run at a time
// is served, whichever thread makes it.
#pragma once

#include <string>

#include "hostkit/filter_module.h"

struct RowPort {
    void* context;
    // Writes columns first to first + count - 1 of picture row `row` into rgb, three bytes a
    // pixel (grey as three equal bytes; see module_rows.h). count is 0 for a picture 0 wide.
    void (*fill)(void* context, int row, int first, int count, unsigned char* rgb);
    // Takes the module's result for the same span, in the same form.
    void (*take)(void* context, int row, int first, int count, const unsigned char* rgb);
};

// Whether the module takes a picture of this size, by its own size rule.
bool FitsModule(int width, int height);
// "too large for the filter (W x H pixels)".
std::string TooLargeText(int width, int height);

// Runs the filter with the settings file in folder (ending with a separator) over a width x height
// picture. false with a reason (without any file's name) when the picture is too large for the
// module, the module could not run (memory short) or it did not hand back every row.
bool RunModule(const FilterModule& module, const std::string& folder, int width, int height,
               const RowPort& port, std::string* error);
