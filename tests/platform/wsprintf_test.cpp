// wsprintfA as the dialog uses it: decimal numbers, on the platform and over the native layer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32.h"

namespace {

TEST(Wsprintf, FormatsIntegersAndTextsAsThePlatformDoes) {
    const struct {
        const char* format;
        int value;
        const char* expected;
    } cases[] = {
        {"%d", 0, "0"},
        {"%d", 12, "12"},
        {"%d", -5, "-5"},
        {"%d", INT_MAX, "2147483647"},
        {"%d", INT_MIN, "-2147483648"},
        {"%i", 7, "7"},
        {"%ld", -7, "-7"},
        {"%5d|", 42, "   42|"},
        {"%-5d|", 42, "42   |"},
        {"%05d", 42, "00042"},
        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%c!", 'A', "A!"},
        {"[%d%%]", 50, "[50%]"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        int length = wsprintfA(buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << "format \"" << c.format << "\"";
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected))) << "format " << c.format;
    }
}

TEST(Wsprintf, InsertsTexts) {
    char buffer[64];
    EXPECT_EQ(wsprintfA(buffer, "%s=%d", "tone", 50), 7);
    EXPECT_STREQ(buffer, "tone=50");
}

}  // namespace
