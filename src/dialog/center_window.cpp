// center_window.cpp: the dialog's place on the screen.
//
// The template's own position is relative to the host's window; the dialog is centred on the
// primary screen instead, wherever the host's window lies. A window wider or taller than the
// screen gets a negative offset, divided toward zero like every other division here.
#include "dialog/options_dialog.h"

void CenterWindow(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(window, x, y, width, height, TRUE);
}
