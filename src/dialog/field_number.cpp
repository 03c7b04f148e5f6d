// field_number.cpp: the reader behind both numeric edit fields.
//
// It follows the rules of a "%d" scan, but saturates instead of overflowing, so a field holding a
// digit string beyond 32 bits clamps to a bound like any other out-of-range number. Text with no
// number in front reads as 0, which the callers then clamp like any other value.
#include <cstdint>

#include "dialog/options_dialog.h"

namespace {

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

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
