// options_dlg_proc.cpp: the options dialog's procedure, one small handler per message.
//
// Every path returns 0, "not handled", so the platform's default dialog handling follows each
// message: after WM_INITDIALOG that leaves the keyboard focus on no control, and Enter and Escape
// still arrive as commands 1 and 2. Edits notify their parent of every change as a command with
// their identifier, whatever the notification code, so a field is read again on each of them,
// including the change notice of a rewrite made here.
#include <cstdint>

#include "dialog/options_dialog.h"
#include "resource.h"
#include "settings/settings.h"

namespace {

// A horizontal bar, the setting it moves and the text that shows it.
struct ValueBar {
    int barId;
    int textId;
    SettingRange range;
    std::int32_t* setting;
};

void InitDialog(HWND dialog) {
    CenterWindow(dialog);
    // Each value is read just before its own call: the change notice of the first edit's text
    // already writes a clamped value back into the record.
    ShowValue(GetDlgItem(dialog, IDC_WIDTH_EDIT), g_settings.frameWidth);
    ShowValue(GetDlgItem(dialog, IDC_HEIGHT_EDIT), g_settings.frameHeight);
    ShowValue(GetDlgItem(dialog, IDC_TONE_TEXT), g_settings.tone);
    ShowValue(GetDlgItem(dialog, IDC_BLUR_TEXT), g_settings.blur);
    SetScrollRange(GetDlgItem(dialog, IDC_BLUR_BAR), SB_CTL, kBlurRange.lower, kBlurRange.upper,
                   TRUE);
    SetScrollRange(GetDlgItem(dialog, IDC_TONE_BAR), SB_CTL, kToneRange.lower, kToneRange.upper,
                   TRUE);
    SetScrollPos(GetDlgItem(dialog, IDC_BLUR_BAR), SB_CTL, g_settings.blur, TRUE);
    SetScrollPos(GetDlgItem(dialog, IDC_TONE_BAR), SB_CTL, g_settings.tone, TRUE);
}

void OnCommand(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
            EndDialog(dialog, 0);
            break;
        case IDC_WIDTH_EDIT:
            ReadFieldValue(dialog, IDC_WIDTH_EDIT, &g_settings.frameWidth, kFrameRange.upper,
                           kFrameRange.lower);
            break;
        case IDC_HEIGHT_EDIT:
            ReadFieldValue(dialog, IDC_HEIGHT_EDIT, &g_settings.frameHeight, kFrameRange.upper,
                           kFrameRange.lower);
            break;
        default:
            break;
    }
}

void OnSysCommand(HWND dialog, WPARAM wParam) {
    // All 16 low bits are compared, the four the platform reserves included.
    if (LOWORD(wParam) == SC_CLOSE) EndDialog(dialog, 0);
}

// The new value of a bar's setting for codes 0 to 5; false for the codes that change nothing.
// Worked in 64 bits, as a value from the file may sit at either end of the 32-bit range.
bool ScrolledValue(std::int64_t value, SettingRange range, WPARAM wParam, std::int64_t* result) {
    switch (LOWORD(wParam)) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            *result = value - 1 < range.lower ? range.lower : value - 1;
            return true;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            *result = value + 1 > range.upper ? range.upper : value + 1;
            return true;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            std::int64_t thumb = static_cast<std::int16_t>(HIWORD(wParam));
            *result =
                thumb > range.upper ? range.upper : (thumb < range.lower ? range.lower : thumb);
            return true;
        }
        default:
            return false;
    }
}

void OnHorizontalScroll(HWND dialog, WPARAM wParam, LPARAM lParam) {
    ValueBar bars[] = {
        {IDC_BLUR_BAR, IDC_BLUR_TEXT, kBlurRange, &g_settings.blur},
        {IDC_TONE_BAR, IDC_TONE_TEXT, kToneRange, &g_settings.tone},
    };
    int id = GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID);
    for (const ValueBar& bar : bars) {
        if (id != bar.barId) continue;
        std::int64_t value;
        if (ScrolledValue(*bar.setting, bar.range, wParam, &value)) {
            *bar.setting = static_cast<std::int32_t>(value);
            SetScrollPos(GetDlgItem(dialog, bar.barId), SB_CTL, *bar.setting, TRUE);
        }
        ShowValue(GetDlgItem(dialog, bar.textId), *bar.setting);
    }
}

void OnVerticalScroll(HWND dialog, WPARAM wParam, LPARAM lParam) {
    DWORD code = static_cast<DWORD>(wParam);
    switch (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID)) {
        case IDC_WIDTH_ARROWS:
            StepFieldValue(dialog, IDC_WIDTH_EDIT, &g_settings.frameWidth, kFrameRange.upper,
                           kFrameRange.lower, code);
            break;
        case IDC_HEIGHT_ARROWS:
            StepFieldValue(dialog, IDC_HEIGHT_EDIT, &g_settings.frameHeight, kFrameRange.upper,
                           kFrameRange.lower, code);
            break;
        default:
            break;
    }
}

}  // namespace

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitDialog(dialog);
            break;
        case WM_COMMAND:
            OnCommand(dialog, wParam);
            break;
        case WM_SYSCOMMAND:
            OnSysCommand(dialog, wParam);
            break;
        case WM_HSCROLL:
            OnHorizontalScroll(dialog, wParam, lParam);
            break;
        case WM_VSCROLL:
            OnVerticalScroll(dialog, wParam, lParam);
            break;
        default:
            break;
    }
    return 0;
}
