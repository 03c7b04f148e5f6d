/*
 * Takes a small blur straight from ReferenceBevel; for a larger one, reruns it from scratch with
 * rising blur until two results in a row match.
 */
#include "reference_overlay.h"

#include <algorithm>

namespace {

// Past this many passes the reference is only ever taken settled.
constexpr int kWalkedPasses = 12;

}  // namespace

GreyRows ReferenceOverlay(int width, int height, FilterSettings settings, int* passes) {
    int past = width + height + 2;
    settings.frameWidth = std::min(settings.frameWidth, past);
    settings.frameHeight = std::min(settings.frameHeight, past);
    // Here passes reports the blur asked for, even if the overlay settled sooner; a negative blur
    // counts as 0.
    if (settings.blur <= kWalkedPasses) {
        if (passes != nullptr) *passes = std::max(settings.blur, 0);
        return ReferenceBevel(width, height, settings);
    }
    int wanted = settings.blur;
    settings.blur = 0;
    GreyRows now = ReferenceBevel(width, height, settings);
    while (settings.blur < wanted) {
        ++settings.blur;
        GreyRows after = ReferenceBevel(width, height, settings);
        if (after == now) {
            // If blur 20 gives what 19 gave, the count goes back to 19.
            --settings.blur;
            break;
        }
        now = after;
    }
    if (passes != nullptr) *passes = settings.blur;
    return now;
}
