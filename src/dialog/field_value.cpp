// field_value.cpp: the two numeric edit fields, read as the user types and stepped by the arrows.
//
// Fields are read through a 30-byte buffer, so only their first 29 characters count. Reading never
// rewrites the field: a field may show a number beyond the bounds while the setting holds the
// clamped value. Stepping always rewrites it, and the rewrite's change notice reads the field back
// into the setting before the step stores it too.
#include <cstdint>

#include "dialog/options_dialog.h"

namespace {

constexpr int kFieldReadBytes = 30;
constexpr int kFieldTextBytes = 50;

int ClampInto(std::int64_t value, int lower, int upper) {
    if (value < lower) return lower;
    if (value > upper) return upper;
    return static_cast<int>(value);
}

}  // namespace

void ReadFieldValue(HWND dialog, int editId, int* setting, int upper, int lower) {
    char text[kFieldReadBytes];
    if (GetWindowTextA(GetDlgItem(dialog, editId), text, kFieldReadBytes) == 0) {
        *setting = lower;
        return;
    }
    *setting = ClampInto(ScanFieldNumber(text), lower, upper);
}

void StepFieldValue(HWND dialog, int editId, int* setting, int upper, int lower, DWORD scrollCode) {
    HWND edit = GetDlgItem(dialog, editId);
    char text[kFieldReadBytes];
    // An empty field, or one the read fails on, scans as no number at all.
    text[0] = 0;
    GetWindowTextA(edit, text, kFieldReadBytes);
    // The step is taken in 64 bits: a field saturated at a 32-bit bound must still clamp, not wrap.
    std::int64_t value = ScanFieldNumber(text);
    switch (LOWORD(scrollCode)) {
        case SB_LINEUP:
            value += 1;
            break;
        case SB_LINEDOWN:
            value -= 1;
            break;
        default:
            break;  // SB_ENDSCROLL and the rest rewrite the field without a step
    }
    int stepped = ClampInto(value, lower, upper);
    char shown[kFieldTextBytes];
    wsprintfA(shown, "%d", stepped);
    SetWindowTextA(edit, shown);
    *setting = stepped;
}
