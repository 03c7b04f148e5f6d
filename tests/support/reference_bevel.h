// reference_bevel.h: the bevel overlay computed the plain way, on an array of grey values.
//
// Every stage is a literal loop over all of its steps, with no shortcut, so it serves as the
// yardstick for the module's builder: whatever the builder skips must leave the same pixels.
#pragma once

#include "settings/settings.h"
#include "support/overlay_rows.h"

GreyRows ReferenceBevel(int width, int height, const FilterSettings& settings);
