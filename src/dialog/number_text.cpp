// number_text.cpp: numbers as the dialog's controls hold them: written as decimal text, and read
// back from the two numeric edit fields as the user types and steps them with the arrows.
//
// The reader follows the rules of a "%d" scan, but saturates instead of overflowing, so a field
// holding a digit string beyond 32 bits clamps to a bound like any other out-of-range number. Text
// with no number in front reads as 0, which the callers then clamp like any other value.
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

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int ClampInto(std::int64_t value, int lower, int upper) {
    if (value < lower) return lower;
    if (value > upper) return upper;
    return static_cast<int>(value);
}

}  // namespace

void ShowValue(HWND control, int value) {
    char text[256];
    wsprintfA(text, "%d", value);
    SetWindowTextA(control, text);
}

int ScanFieldNumber(const char* text) {
    const char* p = text;
    while (IsScanSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Accumulated as a magnitude in 64 bits and capped just past the 32-bit range, so any length
    // of digits stays exact up to the cap.
    const std::int64_t cap = std::int64_t(INT32_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > cap) magnitude = cap;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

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
