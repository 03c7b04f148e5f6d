// The field reader: a "%d"-style scan that saturates at the 32-bit bounds.
#include <gtest/gtest.h>

#include <climits>

#include "dialog/options_dialog.h"

namespace {

// Each text goes through ScanFieldNumber alone: leading whitespace and one sign are accepted, and
// the scan stops at the first character that is not a digit, so "1e5" gives 1.
TEST(ScanFieldNumber, ReadsTheLeadingNumberAndSaturatesBeyond32Bits) {
    const struct {
        const char* text;
        // Zero is ambiguous: "0" and "abc" both expect it.
        int value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {" \t\n\v\f\r17", 17},
        {"12px", 12},
        {"1e5", 1},
        {"3 4", 3},
        {"-0", 0},
        {"000000000000000000000000000009", 9},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
        // No number in front.
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"x12", 0},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the remaining rows run after a mismatch; the quoted text tells which row
        // failed.
        EXPECT_EQ(ScanFieldNumber(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

}  // namespace
