// The blur and tone bars: each scroll code's new value, the bar's position, and the value text,
// which every message from the bar rewrites.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "dialog_fixture.h"
#include "resource.h"
#include "support/test_files.h"

namespace {

struct BarCase {
    int barId;
    std::int32_t start;  // the setting before
    WPARAM wParam;
    std::int32_t value;  // the setting after, as shown
    int position;        // the bar's position after
};

constexpr int kBlur = IDC_BLUR_BAR;
constexpr int kTone = IDC_TONE_BAR;

WPARAM Thumb(int code, int position) {
    return MAKEWPARAM(code, position);
}
int TextOf(int barId) {
    return barId == kTone ? IDC_TONE_TEXT : IDC_BLUR_TEXT;
}
std::string Describe(const BarCase& c) {
    return std::string(c.barId == kTone ? "tone " : "blur ") + std::to_string(c.start) +
           ", wParam " + std::to_string(c.wParam);
}

struct Seen {
    std::string text;
    int position;
};

// Sends one case's message, with the value text spoilt first to see that it is rewritten.
Seen Apply(HWND dialog, const BarCase& c) {
    TypeText(dialog, TextOf(c.barId), "x");
    ScrollFrom(dialog, WM_HSCROLL, c.barId, c.wParam);
    return {ControlText(dialog, TextOf(c.barId)), ScrollPosition(dialog, c.barId)};
}

class ValueBars : public DialogFixture {};

// Values inside the bars' ranges, each reached with the thumb first, all in one dialog.
TEST_F(ValueBars, EachCodeSetsTheValueThePositionAndTheText) {
    const BarCase cases[] = {
        // Lines and pages step by one and stop at 0 and at the maximum.
        {kTone, 50, SB_LINERIGHT, 51, 51},
        {kTone, 50, SB_PAGERIGHT, 51, 51},
        {kTone, 50, SB_LINELEFT, 49, 49},
        {kTone, 50, SB_PAGELEFT, 49, 49},
        {kTone, 100, SB_LINERIGHT, 100, 100},
        {kTone, 100, SB_PAGERIGHT, 100, 100},
        {kTone, 0, SB_LINELEFT, 0, 0},
        {kBlur, 1, SB_LINERIGHT, 2, 2},
        {kBlur, 10, SB_PAGERIGHT, 10, 10},
        {kBlur, 0, SB_LINELEFT, 0, 0},
        {kBlur, 0, SB_PAGELEFT, 0, 0},
        {kBlur, 5, MAKEWPARAM(SB_LINERIGHT, 0x1234), 6, 6},
        // The thumb's position is a signed 16-bit number, kept within 0 and the maximum.
        {kBlur, 1, Thumb(SB_THUMBPOSITION, 7), 7, 7},
        {kBlur, 1, Thumb(SB_THUMBTRACK, 3), 3, 3},
        {kBlur, 1, Thumb(SB_THUMBTRACK, 11), 10, 10},
        {kTone, 50, Thumb(SB_THUMBPOSITION, 200), 100, 100},
        {kTone, 50, Thumb(SB_THUMBTRACK, 0x7FFF), 100, 100},
        {kTone, 50, Thumb(SB_THUMBTRACK, 0x8000), 0, 0},
        {kTone, 50, Thumb(SB_THUMBPOSITION, 0xFFFF), 0, 0},
        {kTone, 50, Thumb(SB_THUMBTRACK, 0), 0, 0},
        // Codes 6 and above change nothing but the text.
        {kTone, 50, SB_LEFT, 50, 50},
        {kTone, 50, SB_RIGHT, 50, 50},
        {kTone, 50, SB_ENDSCROLL, 50, 50},
        {kBlur, 4, 9, 4, 4},
        {kBlur, 4, MAKEWPARAM(0x10, 3), 4, 4},
        {kTone, 64, SB_LINELEFT, 63, 63},  // last: the file must hold 63 and 4
    };
    std::vector<Seen> seen;
    Run([&](HWND dialog) {
        for (const BarCase& c : cases) {
            ScrollFrom(dialog, WM_HSCROLL, c.barId, Thumb(SB_THUMBPOSITION, c.start));
            seen.push_back(Apply(dialog, c));
        }
        Click(dialog, IDOK);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text, std::to_string(cases[i].value)) << Describe(cases[i]);
        EXPECT_EQ(seen[i].position, cases[i].position) << Describe(cases[i]);
    }
    StoredSettings saved = SavedSettings(folder_.path());
    EXPECT_EQ(saved[2], 63) << "tone";
    EXPECT_EQ(saved[3], 4) << "blur";
}

// Values from the file beyond a bar's range: a step left lowers them by one, a step right goes to
// the maximum, and a negative value goes up by one. Each dialog takes one tone and one blur case.
TEST_F(ValueBars, StoredValuesBeyondTheRangeStepFromWhereTheyAre) {
    const BarCase pairs[][2] = {
        {{kTone, 300, SB_LINELEFT, 299, 100}, {kBlur, -2, SB_LINERIGHT, -1, 0}},
        {{kTone, 300, SB_PAGERIGHT, 100, 100}, {kBlur, -2, SB_LINELEFT, 0, 0}},
        {{kTone, 300, SB_ENDSCROLL, 300, 100}, {kBlur, 11, SB_PAGELEFT, 10, 10}},
        {{kTone, INT_MAX, SB_LINERIGHT, 100, 100}, {kBlur, INT_MIN, SB_LINELEFT, 0, 0}},
        {{kTone, INT_MAX, SB_LINELEFT, INT_MAX - 1, 100},
         {kBlur, INT_MIN, SB_LINERIGHT, INT_MIN + 1, 0}},
    };
    for (const auto& pair : pairs) {
        const BarCase& tone = pair[0];
        const BarCase& blur = pair[1];
        SCOPED_TRACE(Describe(tone) + "; " + Describe(blur));
        StoreSettings(folder_.path(), {12, 12, tone.start, blur.start});
        Seen toneSeen, blurSeen;
        Run([&](HWND dialog) {
            toneSeen = Apply(dialog, tone);
            blurSeen = Apply(dialog, blur);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(toneSeen.text, std::to_string(tone.value));
        EXPECT_EQ(toneSeen.position, tone.position);
        EXPECT_EQ(blurSeen.text, std::to_string(blur.value));
        EXPECT_EQ(blurSeen.position, blur.position);
        EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{12, 12, tone.value, blur.value}));
    }
}

// Horizontal scroll messages from any window but the two bars, or from none, do nothing at all,
// not even rewrite a value text.
TEST_F(ValueBars, HorizontalScrollFromAnotherWindowDoesNothing) {
    std::string toneText, blurText;
    int tonePosition = -1;
    Run([&](HWND dialog) {
        TypeText(dialog, IDC_TONE_TEXT, "x");
        TypeText(dialog, IDC_BLUR_TEXT, "y");
        SendMessageA(dialog, WM_HSCROLL, SB_LINERIGHT, 0);
        ScrollFrom(dialog, WM_HSCROLL, IDC_WIDTH_ARROWS, SB_LINERIGHT);
        ScrollFrom(dialog, WM_HSCROLL, IDC_TONE_TEXT, SB_LINERIGHT);
        toneText = ControlText(dialog, IDC_TONE_TEXT);
        blurText = ControlText(dialog, IDC_BLUR_TEXT);
        tonePosition = ScrollPosition(dialog, IDC_TONE_BAR);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(toneText, "x");
    EXPECT_EQ(blurText, "y");
    EXPECT_EQ(tonePosition, 50);
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{12, 12, 50, 1}));
}

}  // namespace
