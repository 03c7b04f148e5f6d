// The two frame fields: what typing stores, what the arrows beside them show, and that a field is
// seen only through its first 29 characters.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_fixture.h"
#include "resource.h"
#include "support/test_files.h"

namespace {

class FrameFields : public DialogFixture {};

struct Typed {
    std::string text;
    int stored;
};

// Typing stores the clamped number at once, and the field goes on showing what was typed. A field
// that holds no number in front reads as 0, which clamps to 1.
TEST_F(FrameFields, TypingStoresTheClampedNumberAndLeavesTheTextAsTyped) {
    const Typed cases[] = {
        {"250", 100},
        {"101", 100},
        {"100", 100},
        {"42", 42},
        {"1", 1},
        {"0", 1},
        {"-5", 1},
        {"+42", 42},
        {"12px", 12},
        {"   7", 7},
        {"\t 8", 8},
        {"0012", 12},
        {"", 1},
        {"abc", 1},
        {"px12", 1},
        {"-", 1},
        {"+", 1},
        {"- 5", 1},
        {"2147483647", 100},
        {"2147483648", 100},
        {"99999999999", 100},
        {"-99999999999", 1},
        {std::string(27, '0') + "55", 55},  // 29 characters: all of them are read
        {std::string(28, '0') + "55", 5},   // 30: the last is not
        {std::string(29, ' ') + "9", 1},    // only the spaces are read
        {std::string(27, ' ') + "64", 64},
        {std::string(28, ' ') + "64", 6},
    };
    // Each dialog takes two cases, one per field, as every dialog costs the platform a while.
    const std::size_t count = std::size(cases);
    for (std::size_t i = 0; i < count; i += 2) {
        const Typed& width = cases[i];
        const Typed& height = cases[i + 1 < count ? i + 1 : i];
        SCOPED_TRACE("typed \"" + width.text + "\" and \"" + height.text + "\"");
        std::string shownWidth, shownHeight;
        Run([&](HWND dialog) {
            TypeText(dialog, IDC_WIDTH_EDIT, width.text.c_str());
            TypeText(dialog, IDC_HEIGHT_EDIT, height.text.c_str());
            shownWidth = ControlText(dialog, IDC_WIDTH_EDIT);
            shownHeight = ControlText(dialog, IDC_HEIGHT_EDIT);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(shownWidth, width.text);
        EXPECT_EQ(shownHeight, height.text);
        StoredSettings saved = SavedSettings(folder_.path());
        EXPECT_EQ(saved[0], width.stored) << "frameWidth";
        EXPECT_EQ(saved[1], height.stored) << "frameHeight";
    }
}

struct Stepped {
    std::string text;
    WPARAM code;
    std::string shown;
};

// The step comes before the clamp, so a field beyond a bound comes back exactly to that bound
// whichever arrow is used; every code, also one that does not step, rewrites the field.
TEST_F(FrameFields, ArrowsStepTheFieldThenClampAndRewriteIt) {
    const Stepped cases[] = {
        {"50", SB_LINEUP, "51"},
        {"50", SB_LINEDOWN, "49"},
        {"250", SB_LINEUP, "100"},
        {"250", SB_LINEDOWN, "100"},
        {"0", SB_LINEUP, "1"},
        {"0", SB_LINEDOWN, "1"},
        {"-5", SB_LINEUP, "1"},
        {"-5", SB_LINEDOWN, "1"},
        {"100", SB_LINEUP, "100"},
        {"1", SB_LINEDOWN, "1"},
        {"99", SB_LINEUP, "100"},
        {"2", SB_LINEDOWN, "1"},
        {"12px", SB_ENDSCROLL, "12"},
        {"250", SB_ENDSCROLL, "100"},
        {"  30 px", SB_LINEDOWN, "29"},
        {"7", SB_PAGEUP, "7"},
        {"7", SB_PAGEDOWN, "7"},
        {"7", MAKEWPARAM(SB_THUMBPOSITION, 50), "7"},
        {"7", SB_TOP, "7"},
        {"7", MAKEWPARAM(SB_LINEUP, 0x7777), "8"},
        {"7", MAKEWPARAM(SB_LINEDOWN, 0xFFFF), "6"},
        {"", SB_LINEUP, "1"},
        {"", SB_LINEDOWN, "1"},
        {"", SB_ENDSCROLL, "1"},
        {"abc", SB_LINEUP, "1"},
        {"2147483647", SB_LINEUP, "100"},
        {"99999999999", SB_LINEUP, "100"},
        {"-2147483648", SB_LINEDOWN, "1"},
        {"-99999999999", SB_LINEDOWN, "1"},
        {std::string(28, '0') + "55", SB_ENDSCROLL, "5"},
    };
    // One dialog for all cases: what an arrow does is seen in its field at once.
    std::vector<std::string> shownWidth, shownHeight;
    Run([&](HWND dialog) {
        for (const Stepped& c : cases) {
            TypeText(dialog, IDC_WIDTH_EDIT, c.text.c_str());
            ScrollFrom(dialog, WM_VSCROLL, IDC_WIDTH_ARROWS, c.code);
            shownWidth.push_back(ControlText(dialog, IDC_WIDTH_EDIT));
            TypeText(dialog, IDC_HEIGHT_EDIT, c.text.c_str());
            ScrollFrom(dialog, WM_VSCROLL, IDC_HEIGHT_ARROWS, c.code);
            shownHeight.push_back(ControlText(dialog, IDC_HEIGHT_EDIT));
        }
        Click(dialog, IDOK);
    });
    ASSERT_EQ(shownWidth.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Stepped& c = cases[i];
        EXPECT_EQ(shownWidth[i], c.shown) << "width field \"" << c.text << "\", code " << c.code;
        EXPECT_EQ(shownHeight[i], c.shown) << "height field \"" << c.text << "\", code " << c.code;
    }
    // The last step reached the record too.
    StoredSettings saved = SavedSettings(folder_.path());
    EXPECT_EQ(std::to_string(saved[0]), cases[std::size(cases) - 1].shown) << "frameWidth";
    EXPECT_EQ(std::to_string(saved[1]), cases[std::size(cases) - 1].shown) << "frameHeight";
}

TEST_F(FrameFields, EachArrowBarStepsOnlyItsOwnField) {
    std::string width, height;
    Run([&](HWND dialog) {
        TypeText(dialog, IDC_WIDTH_EDIT, "20");
        TypeText(dialog, IDC_HEIGHT_EDIT, "30");
        ScrollFrom(dialog, WM_VSCROLL, IDC_WIDTH_ARROWS, SB_LINEUP);
        ScrollFrom(dialog, WM_VSCROLL, IDC_WIDTH_ARROWS, SB_LINEUP);
        ScrollFrom(dialog, WM_VSCROLL, IDC_HEIGHT_ARROWS, SB_LINEDOWN);
        width = ControlText(dialog, IDC_WIDTH_EDIT);
        height = ControlText(dialog, IDC_HEIGHT_EDIT);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(width, "22");
    EXPECT_EQ(height, "29");
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{22, 29, 50, 1}));
}

// Vertical scroll messages from any window but the two arrow bars, or from none, are ignored.
TEST_F(FrameFields, VerticalScrollFromAnotherWindowChangesNothing) {
    std::string width, height;
    Run([&](HWND dialog) {
        TypeText(dialog, IDC_WIDTH_EDIT, "x20");
        TypeText(dialog, IDC_HEIGHT_EDIT, "x30");
        ScrollFrom(dialog, WM_VSCROLL, IDC_BLUR_BAR, SB_LINEUP);
        ScrollFrom(dialog, WM_VSCROLL, IDC_WIDTH_EDIT, SB_LINEUP);
        SendMessageA(dialog, WM_VSCROLL, SB_LINEUP, 0);
        width = ControlText(dialog, IDC_WIDTH_EDIT);
        height = ControlText(dialog, IDC_HEIGHT_EDIT);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(width, "x20");
    EXPECT_EQ(height, "x30");
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{1, 1, 50, 1}));
}

}  // namespace
