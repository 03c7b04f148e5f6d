// window_records.h: what a window is in the native build, shared by the files of the headless
// dialog manager.
//
// There is no display. A window is a record holding what the platform would keep for it: class
// name, identifier, text, style, rectangle, and for scroll bar controls their range and position.
// Rectangles are kept in screen pixels; a child moves with its parent. Windows live in one
// registry, so a handle can be checked before use and a destroyed window is simply not found.
// What waits for a window (posted messages, timers) is in queue_hooks_timers.h.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// A dialog's frame and caption around its client area, in pixels.
constexpr int kDialogFramePixels = 3;
constexpr int kDialogCaptionPixels = 18;

struct HWND__ {
    std::string className;  // "#32770" for a dialog; "Button", "Edit", "Static", "ScrollBar", ...
    int id = 0;
    std::string text;
    LONG style = 0;
    RECT rect = {0, 0, 0, 0};  // screen pixels
    HWND parent = nullptr;     // the dialog of a control; the owner of a dialog
    HINSTANCE instance = nullptr;
    std::vector<HWND> children;  // in template order
    // Dialogs only.
    DLGPROC dialogProc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    // Scroll bar controls only. A new scroll bar control has the empty range 0 to 0.
    int scrollMinimum = 0;
    int scrollMaximum = 0;
    int scrollPosition = 0;
};

// A new window in the registry; a control is added to its dialog's children.
HWND CreateWindowRecord(HWND parent, bool isControl);
// Removes a window and its children from the registry, with their timers and posted messages.
void DestroyWindowRecord(HWND window);
// Whether the handle names a window that exists.
bool IsWindowRecord(HWND window);

// Sends a message to a window: a dialog's messages go to its procedure, a control's to the
// control's own handling (text, edit change notices).
LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
