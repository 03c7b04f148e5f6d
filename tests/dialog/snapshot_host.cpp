// snapshot_host.cpp: opens the module's options dialog and holds it still for a screen grab.
//
// Usage: snapshot_host FOLDER [SECONDS]. Calls FilterOption of the button module beside this
// program with FOLDER as the settings folder. Once the dialog is up it prints "ready L T R B"
// (the dialog's screen rectangle) on standard output, waits SECONDS (default 5) and cancels it,
// so the settings file is never written. scripts/screenshot.sh takes the picture meanwhile.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"
#include "support/loaded_module.h"

namespace {

HHOOK s_hook = nullptr;
HWND s_dialog = nullptr;
UINT s_holdMilliseconds = 5000;

void CALLBACK Report(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    RECT rect = {};
    GetWindowRect(dialog, &rect);
    std::printf("ready %ld %ld %ld %ld\n", static_cast<long>(rect.left),
                static_cast<long>(rect.top), static_cast<long>(rect.right),
                static_cast<long>(rect.bottom));
    std::fflush(stdout);
}

void CALLBACK Close(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL,
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

LRESULT CALLBACK WatchActivations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && s_dialog == nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) {
            s_dialog = window;
            // Long enough for the dialog to be painted before it is reported.
            SetTimer(window, 1, 500, Report);
            SetTimer(window, 2, s_holdMilliseconds, Close);
        }
    }
    return CallNextHookEx(s_hook, code, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: snapshot_host FOLDER [SECONDS]\n");
        return 2;
    }
    if (argc > 2) s_holdMilliseconds = static_cast<UINT>(std::atoi(argv[2]) * 1000);
    LoadedModule module;
    if (!LoadModule(ModulePath("button"), &module)) {
        std::fprintf(stderr, "snapshot_host: cannot load %s\n", ModulePath("button").c_str());
        return 1;
    }
    s_hook = SetWindowsHookExA(WH_CBT, WatchActivations, nullptr, GetCurrentThreadId());
    module.option(nullptr, argv[1]);
    UnhookWindowsHookEx(s_hook);
    UnloadModule(&module);
    if (s_dialog == nullptr) {
        std::fprintf(stderr, "snapshot_host: the dialog never came up\n");
        return 1;
    }
    return 0;
}
