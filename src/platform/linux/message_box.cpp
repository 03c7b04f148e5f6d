// message_box.cpp: MessageBoxA without a display.
//
// The box is written to standard error as "caption: text" and answered at once with IDOK, the
// only button the module asks for. Tests can watch each box instead (seams.h).
#include <cstdio>

#include "platform/linux/seams.h"
#include "platform/win32.h"

namespace {
MessageBoxObserver s_observer = nullptr;
}

extern "C" {

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (s_observer != nullptr) {
        s_observer(owner, text, caption, type);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    }
    return IDOK;
}

void PlatformObserveMessageBoxes(MessageBoxObserver observer) {
    s_observer = observer;
}

}  // extern "C"
