// scroll_bars.cpp: range and position of scroll bar controls.
//
// Only scroll bar controls (SB_CTL on the control's own window) have a range and a position here;
// a window's standard bars do not exist without a display. The position always stays inside the
// range, as on the platform: setting a position or a range clamps it.
#include "platform/linux/window_records.h"

namespace {

HWND ScrollBarControl(HWND window, int bar) {
    if (bar != SB_CTL || !IsWindowRecord(window) || window->className != "ScrollBar") {
        return nullptr;
    }
    return window;
}

int ClampIntoRange(HWND bar, int position) {
    if (position > bar->scrollMaximum) position = bar->scrollMaximum;
    if (position < bar->scrollMinimum) position = bar->scrollMinimum;
    return position;
}

}  // namespace

extern "C" {

BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL /*redraw*/) {
    HWND control = ScrollBarControl(window, bar);
    if (control == nullptr) return FALSE;
    control->scrollMinimum = minimum;
    control->scrollMaximum = maximum;
    control->scrollPosition = ClampIntoRange(control, control->scrollPosition);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
    HWND control = ScrollBarControl(window, bar);
    if (control == nullptr || minimum == nullptr || maximum == nullptr) return FALSE;
    *minimum = control->scrollMinimum;
    *maximum = control->scrollMaximum;
    return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL /*redraw*/) {
    HWND control = ScrollBarControl(window, bar);
    if (control == nullptr) return 0;
    int previous = control->scrollPosition;
    control->scrollPosition = ClampIntoRange(control, position);
    return previous;
}

int WINAPI GetScrollPos(HWND window, int bar) {
    HWND control = ScrollBarControl(window, bar);
    return control != nullptr ? control->scrollPosition : 0;
}

}  // extern "C"
