#include "support/dialog_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/test_files.h"

namespace {

constexpr UINT_PTR kActionTimer = 1;
constexpr UINT_PTR kWatchdogTimer = 2;
constexpr UINT kWatchdogMilliseconds = 10000;

struct Run {
    HHOOK hook = nullptr;
    const DialogAction* action = nullptr;
    HWND dialog = nullptr;
    DialogSession session;
};
Run* s_run = nullptr;

void CALLBACK ActOnDialog(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    s_run->session.opened = true;
    (*s_run->action)(dialog);
}

void CALLBACK EndForgottenDialog(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    s_run->session.watchdog = true;
    EndDialog(dialog, 0);
}

LRESULT CALLBACK WatchActivations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && s_run != nullptr && s_run->dialog == nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) {
            s_run->dialog = window;
            s_run->session.instance =
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
            SetTimer(window, kActionTimer, 10, ActOnDialog);
            SetTimer(window, kWatchdogTimer, kWatchdogMilliseconds, EndForgottenDialog);
        }
    }
    return CallNextHookEx(s_run != nullptr ? s_run->hook : nullptr, code, wParam, lParam);
}

}  // namespace

DialogSession RunOptionsDialog(const LoadedModule& module, const std::string& folder,
                               const DialogAction& action) {
    Run run;
    run.action = &action;
    s_run = &run;
    run.hook = SetWindowsHookExA(WH_CBT, WatchActivations, nullptr, GetCurrentThreadId());
    EXPECT_NE(run.hook, nullptr) << "the CBT hook could not be installed";
    run.session.optionResult = module.option(nullptr, folder.c_str());
    if (run.hook != nullptr) UnhookWindowsHookEx(run.hook);
    s_run = nullptr;
    return run.session;
}

std::string ControlText(HWND dialog, int id) {
    char text[256] = {};
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

void TypeText(HWND dialog, int id, const char* text) {
    SetWindowTextA(GetDlgItem(dialog, id), text);
}

void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ScrollFrom(HWND dialog, UINT message, int id, WPARAM wParam) {
    SendMessageA(dialog, message, wParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int ScrollPosition(HWND dialog, int id) {
    return GetScrollPos(GetDlgItem(dialog, id), SB_CTL);
}

void ScrollRange(HWND dialog, int id, int* minimum, int* maximum) {
    *minimum = *maximum = -12345;
    GetScrollRange(GetDlgItem(dialog, id), SB_CTL, minimum, maximum);
}
