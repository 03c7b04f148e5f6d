// reference_overlay.h: the plain reference overlay for any settings, also the extreme ones.
#pragma once

#include "support/reference_bevel.h"

// ReferenceBevel for these settings, with two equivalences that spare it hopeless walks: frames
// beyond the image's size draw nothing more, so they are walked only just past it; and a blur of
// more passes than it takes to settle gives the settled overlay, found by adding passes until one
// more changes nothing. passes, when given, receives the number of passes the result stands for:
// for a settled overlay, the passes it took to settle.
GreyRows ReferenceOverlay(int width, int height, FilterSettings settings, int* passes = nullptr);
