// The options dialog as the user meets it: what it shows when it opens, where it stands, and what
// each way of ending it does to the settings file.
#include <gtest/gtest.h>

#include <climits>

#include "dialog/options_dialog.h"
#include "dialog_fixture.h"
#include "resource.h"
#include "support/test_files.h"

namespace {

// Drives the real options dialog through the actions given to Run, and checks what it shows, where
// it stands and what its end leaves in the settings file. A test may first store a record in the
// fixture's folder; without one the dialog starts from the defaults 12, 12, 50, 1. The action then
// reads or changes the controls while they exist and must end the dialog itself, or Run fails on
// the watchdog. Readings go into locals captured by reference and are compared once Run has
// returned, and the file is read back last.
class OptionsDialog : public DialogFixture {};

// What the dialog displays at one moment. Numbers stay text, so a comparison sees the exact
// characters in a field, not merely an equal value. The cases below fill this by position, so the
// member order matters.
struct Shown {
    std::string width, height, tone, blur;
    // Blur comes before tone here, the reverse of the texts above. The start value -1 lies outside
    // both bars' ranges, so a position that was never read cannot pass for a real one.
    int blurPosition = -1, tonePosition = -1;
};

// Works only inside an action, before the click that ends the dialog, because it queries live
// controls.
Shown ReadShown(HWND dialog) {
    Shown shown;
    shown.width = ControlText(dialog, IDC_WIDTH_EDIT);
    shown.height = ControlText(dialog, IDC_HEIGHT_EDIT);
    shown.tone = ControlText(dialog, IDC_TONE_TEXT);
    shown.blur = ControlText(dialog, IDC_BLUR_TEXT);
    shown.blurPosition = ScrollPosition(dialog, IDC_BLUR_BAR);
    shown.tonePosition = ScrollPosition(dialog, IDC_TONE_BAR);
    return shown;
}

TEST_F(OptionsDialog, OpensShowingTheStoredSettingsWithTheBarsSetToThem) {
    // A stored record runs frame width, frame height, tone, blur; four different values expose any
    // two fields that get swapped.
    StoreSettings(folder_.path(), {7, 9, 30, 4});
    Shown shown;
    int ranges[4][2];
    Run([&](HWND dialog) {
        shown = ReadShown(dialog);
        ScrollRange(dialog, IDC_BLUR_BAR, &ranges[0][0], &ranges[0][1]);
        ScrollRange(dialog, IDC_TONE_BAR, &ranges[1][0], &ranges[1][1]);
        ScrollRange(dialog, IDC_WIDTH_ARROWS, &ranges[2][0], &ranges[2][1]);
        ScrollRange(dialog, IDC_HEIGHT_ARROWS, &ranges[3][0], &ranges[3][1]);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(shown.width, "7");
    EXPECT_EQ(shown.height, "9");
    EXPECT_EQ(shown.tone, "30");
    EXPECT_EQ(shown.blur, "4");
    EXPECT_EQ(shown.blurPosition, 4);
    EXPECT_EQ(shown.tonePosition, 30);
    EXPECT_EQ(ranges[0][0], 0);
    EXPECT_EQ(ranges[0][1], 10) << "blur bar's maximum";
    EXPECT_EQ(ranges[1][0], 0);
    EXPECT_EQ(ranges[1][1], 100) << "tone bar's maximum";
    // Rows 2 and 3 are the width and height arrows, so the failure text names them bar 0 and bar
    // 1.
    for (int bar = 2; bar < 4; ++bar) {
        EXPECT_EQ(ranges[bar][0], 0) << "arrow bar " << bar - 2 << " keeps the empty range";
        EXPECT_EQ(ranges[bar][1], 0) << "arrow bar " << bar - 2 << " keeps the empty range";
    }
}

// The folder starts without a file and loading never creates one, so the file found afterwards can
// only come from OK.
TEST_F(OptionsDialog, OkWithNothingChangedCreatesTheMissingFileWithTheDefaults) {
    Shown shown;
    Run([&](HWND dialog) {
        shown = ReadShown(dialog);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(shown.width, "12");
    EXPECT_EQ(shown.height, "12");
    EXPECT_EQ(shown.tone, "50");
    EXPECT_EQ(shown.blur, "1");
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{12, 12, 50, 1}));
}

TEST_F(OptionsDialog, OkWithNothingChangedWritesTheLoadedValuesAnew) {
    // Four bytes past the record: a file written anew holds the record alone.
    WriteFileBytes(SettingsFilePath(folder_.path()),
                   {7, 0, 0, 0, 9, 0, 0, 0, 30, 0, 0, 0, 4, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE});
    // The 20 bytes begin with 7, 9, 30 and 4 as little-endian 32-bit numbers. Saving truncates the
    // file before writing the 16-byte record, so the four trailing bytes must go.
    Run([](HWND dialog) { Click(dialog, IDOK); });
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{7, 9, 30, 4}));
}

TEST_F(OptionsDialog, CancelLeavesAMissingFileMissing) {
    Run([](HWND dialog) {
        // Typing changes the record in memory at once, so Cancel has a real edit to discard.
        TypeText(dialog, IDC_WIDTH_EDIT, "40");
        Click(dialog, IDCANCEL);
    });
    EXPECT_FALSE(FileExists(SettingsFilePath(folder_.path())));
}

// Values the file may hold but the dialog would never store: frames are shown as stored and yet
// saved clamped, since the first write into each edit already reads it back; tone and blur are
// shown and saved as stored while their bars stand at the nearest end.
TEST_F(OptionsDialog, OutOfRangeStoredValuesAreShownAsStoredAndFramesSavedClamped) {
    struct Case {
        StoredSettings stored;
        // The last two numbers of each case are the blur and then the tone position: stored tone
        // 300 and blur -2 give 0, 100, while tone -1 and blur 11 give 10, 0.
        Shown shown;
        StoredSettings saved;
    };
    const Case cases[] = {
        {{250, -5, 300, -2}, {"250", "-5", "300", "-2", 0, 100}, {100, 1, 300, -2}},
        {{0, 101, -1, 11}, {"0", "101", "-1", "11", 10, 0}, {1, 100, -1, 11}},
        {{INT_MIN, INT_MAX, INT_MAX, INT_MIN},
         {"-2147483648", "2147483647", "2147483647", "-2147483648", 0, 100},
         {1, 100, INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored[0]) + " " + std::to_string(c.stored[1]) +
                     " " + std::to_string(c.stored[2]) + " " + std::to_string(c.stored[3]));
        // The previous round's OK left its clamped record in this same folder, so each round must
        // store its own values first.
        StoreSettings(folder_.path(), c.stored);
        Shown shown;
        Run([&](HWND dialog) {
            shown = ReadShown(dialog);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(shown.width, c.shown.width);
        EXPECT_EQ(shown.height, c.shown.height);
        EXPECT_EQ(shown.tone, c.shown.tone);
        EXPECT_EQ(shown.blur, c.shown.blur);
        EXPECT_EQ(shown.blurPosition, c.shown.blurPosition);
        EXPECT_EQ(shown.tonePosition, c.shown.tonePosition);
        EXPECT_EQ(SavedSettings(folder_.path()), c.saved);
    }
}

// One way to end the dialog, and whether the edits made before it must reach the file.
struct Ending {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    void (*end)(HWND dialog);
    bool saves;
};

void PressOk(HWND dialog) {
    Click(dialog, IDOK);
}
void PressCancel(HWND dialog) {
    Click(dialog, IDCANCEL);
}
// Posted, not sent: the key has to pass through the dialog's message loop, which turns Enter into
// the default button's command. A sent message would go straight to the window procedure and skip
// that step.
void PressEnter(HWND dialog) {
    PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
}
// Posted for the same reason as Enter; the message loop turns Escape into IDCANCEL.
void PressEscape(HWND dialog) {
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
}
// The system command needs no key translation, so it can be sent directly; default dialog handling
// turns the resulting close into IDCANCEL.
void CloseBox(HWND dialog) {
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Adds only the parameter interface, since the fixture already derives from Test and TestWithParam
// would bring in a second Test base.
class DialogEnding : public OptionsDialog, public ::testing::WithParamInterface<Ending> {};

TEST_P(DialogEnding, SavesTheEditsOnlyWhenTheDialogEndsWithOk) {
    const StoredSettings stored = {7, 9, 30, 4};
    StoreSettings(folder_.path(), stored);
    // Raw bytes are kept so that an ending without a save can be held to an identical file. The
    // edits below make any save differ from them.
    std::vector<unsigned char> before = ReadFileBytes(SettingsFilePath(folder_.path()));
    Run([](HWND dialog) {
        TypeText(dialog, IDC_WIDTH_EDIT, "40");
        // One line to the right moves tone from 30 to 31, so the test covers a scroll bar edit as
        // well as a typed one.
        ScrollFrom(dialog, WM_HSCROLL, IDC_TONE_BAR, SB_LINERIGHT);
        GetParam().end(dialog);
    });
    if (GetParam().saves) {
        EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{40, 9, 31, 4}));
    } else {
        EXPECT_EQ(ReadFileBytes(SettingsFilePath(folder_.path())), before)
            << "the file was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, DialogEnding,
                         ::testing::Values(Ending{"OkButton", PressOk, true},
                                           Ending{"EnterKey", PressEnter, true},
                                           Ending{"CancelButton", PressCancel, false},
                                           Ending{"EscapeKey", PressEscape, false},
                                           Ending{"CloseCommand", CloseBox, false}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OptionsDialog, OpensCentredOnTheScreen) {
    RECT rect = {};
    int screenWidth = 0, screenHeight = 0;
    Run([&](HWND dialog) {
        GetWindowRect(dialog, &rect);
        screenWidth = GetSystemMetrics(SM_CXSCREEN);
        screenHeight = GetSystemMetrics(SM_CYSCREEN);
        Click(dialog, IDCANCEL);
    });
    // The expected positions below are worked out for this screen size, so another size stops the
    // test here.
    ASSERT_EQ(screenWidth, 1024) << "these runs expect a 1024 x 768 screen";
    ASSERT_EQ(screenHeight, 768) << "these runs expect a 1024 x 768 screen";
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(rect.left, (1024 - width) / 2) << "width " << width;
    EXPECT_EQ(rect.top, (768 - height) / 2) << "height " << height;
}

// Centring a window of any size: the offset is divided toward zero, also when it is negative.
TEST_F(OptionsDialog, CentringDividesTheSpareRoomTowardZero) {
    struct Case {
        int width, height, x, y;
    };
    // Width 301 leaves 723 spare, giving 361. Width 1025 leaves -1, giving 0, and 1027 leaves -3,
    // giving -1; rounding down would give -1 and -2.
    const Case cases[] = {
        {301, 186, 361, 291}, {1024, 768, 0, 0},    {1025, 769, 0, 0},
        {1027, 771, -1, -1},  {300, 187, 362, 290},
    };
    std::vector<RECT> seen;
    Run([&](HWND dialog) {
        for (const Case& c : cases) {
            // Moving to 7, 9 first keeps an earlier result from passing as a new one: the second
            // and third cases both expect 0, 0.
            MoveWindow(dialog, 7, 9, c.width, c.height, TRUE);
            CenterWindow(dialog);
            RECT rect = {};
            GetWindowRect(dialog, &rect);
            seen.push_back(rect);
        }
        Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(seen[i].left, c.x) << c.width << " x " << c.height;
        EXPECT_EQ(seen[i].top, c.y) << c.width << " x " << c.height;
        // Centring may move the window but must keep its size.
        EXPECT_EQ(seen[i].right - seen[i].left, c.width);
        EXPECT_EQ(seen[i].bottom - seen[i].top, c.height);
    }
}

// What the module relies on from the platform's scroll bars: the position stays in the range,
// and a bar that was never given one has the empty range 0 to 0.
TEST_F(OptionsDialog, ScrollBarPositionsStayInsideTheirRange) {
    int results[4][2];
    Run([&](HWND dialog) {
        const struct {
            // The tone bar appears twice, so its second move also shows which position the first
            // one really left.
            int bar, position;
        } moves[] = {
            {IDC_BLUR_BAR, 20}, {IDC_TONE_BAR, -3}, {IDC_WIDTH_ARROWS, 5}, {IDC_TONE_BAR, 64}};
        for (int i = 0; i < 4; ++i) {
            HWND bar = GetDlgItem(dialog, moves[i].bar);
            // SetScrollPos returns the position before the move, so each row holds the old
            // position and then the one the bar settled on.
            results[i][0] = SetScrollPos(bar, SB_CTL, moves[i].position, TRUE);
            results[i][1] = GetScrollPos(bar, SB_CTL);
        }
        Click(dialog, IDCANCEL);
    });
    // With no stored file the bars open at the defaults, blur 1 and tone 50.
    EXPECT_EQ(results[0][0], 1) << "previous blur position";
    EXPECT_EQ(results[0][1], 10) << "blur position after asking for 20";
    EXPECT_EQ(results[1][0], 50) << "previous tone position";
    EXPECT_EQ(results[1][1], 0) << "tone position after asking for -3";
    EXPECT_EQ(results[2][0], 0) << "previous arrow bar position";
    EXPECT_EQ(results[2][1], 0) << "arrow bar position after asking for 5";
    // The earlier request for -3 was held at 0, and that is the position reported here, not -3.
    EXPECT_EQ(results[3][0], 0) << "previous tone position";
    EXPECT_EQ(results[3][1], 64);
}

#ifndef _WIN32
// Natively nothing could ever end a dialog that no hook acts on, so the layer refuses to create
// it, as the platform does a dialog it cannot create, and the settings just loaded are saved.
TEST_F(OptionsDialog, NativelyWithoutAHookTheDialogFailsAndTheLoadedSettingsAreSaved) {
    // Calls the module directly because Run would fail when no dialog opens. The call still
    // returns 1, and the empty folder gains a file of defaults.
    EXPECT_EQ(module_.option(nullptr, folder_.path().c_str()), 1);
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{12, 12, 50, 1}));
    // With a dialog, OK saves this same record as 100, 1, 300, -2, because filling the edits
    // clamps the frames.
    StoreSettings(folder_.path(), {250, -5, 300, -2});
    EXPECT_EQ(module_.option(nullptr, folder_.path().c_str()), 1);
    EXPECT_EQ(SavedSettings(folder_.path()), (StoredSettings{250, -5, 300, -2}))
        << "no dialog, so nothing was clamped";
}
#endif

}  // namespace
