// window_records.cpp: window records and the functions that read and change them, without a
// display.
//
// Text goes through WM_SETTEXT and WM_GETTEXT as on the platform, so an edit control tells its
// parent about every new text with WM_COMMAND, EN_CHANGE and its identifier, whoever set it.
// The screen is 1024 x 768 pixels.
#include <algorithm>
#include <cstring>

#include "platform/linux/queue_hooks_timers.h"
#include "platform/linux/window_records.h"

namespace {

// Holds every live window record; being listed here is what makes a handle valid, and the
// functions below test that through IsWindowRecord before they read a record. CreateWindowRecord
// adds entries and DestroyWindowRecord removes and deletes them. Nothing here takes a lock, so
// calls must not overlap across threads.
std::vector<HWND> s_windows;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The new text is stored before the parent is told, so a handler that reads the control back sees
// it. The notice goes out even when the text is unchanged, and a handler that sets the same edit
// again is re-entered. For id 5 wParam is 0x03000005: EN_CHANGE in the high word, the id in the
// low.
LRESULT SetText(HWND window, LPCSTR text) {
    window->text = text != nullptr ? text : "";
    if (window->className == "Edit" && window->parent != nullptr) {
        DeliverMessage(window->parent, WM_COMMAND, MAKEWPARAM(window->id, EN_CHANGE),
                       reinterpret_cast<LPARAM>(window));
    }
    return TRUE;
}

LRESULT GetText(HWND window, WPARAM bufferMax, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    // A bufferMax of 0 must stop here, since bufferMax - 1 would wrap to a huge count. The limit
    // includes the closing zero: ten characters read with bufferMax 4 give three and return 3.
    if (out == nullptr || bufferMax == 0) return 0;
    std::size_t copied = std::min<std::size_t>(window->text.size(), bufferMax - 1);
    std::memcpy(out, window->text.data(), copied);
    out[copied] = 0;
    return static_cast<LRESULT>(copied);
}

}  // namespace

HWND CreateWindowRecord(HWND parent, bool isControl) {
    HWND window = new HWND__;
    window->parent = parent;
    s_windows.push_back(window);
    // A dialog keeps its owner in parent but is not listed among the owner's children, so
    // destroying the owner does not destroy it and GetDlgItem does not find it there.
    if (isControl && parent != nullptr) parent->children.push_back(window);
    return window;
}

void DestroyWindowRecord(HWND window) {
    if (!IsWindowRecord(window)) return;
    // Children go first, while this record still exists. The recursive call changes s_windows but
    // not this children list, so the loop stays valid.
    for (HWND child : window->children)
        DestroyWindowRecord(child);
    KillTimersOf(window);
    DropPostedMessagesFor(window);
    s_windows.erase(std::find(s_windows.begin(), s_windows.end(), window));
    delete window;
}

// Compares pointer values only and never dereferences the handle, so a handle to a deleted record
// can be asked about.
bool IsWindowRecord(HWND window) {
    return window != nullptr &&
           std::find(s_windows.begin(), s_windows.end(), window) != s_windows.end();
}

LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindowRecord(window)) return 0;
    // Text messages are answered from the record before the dialog procedure is considered, so it
    // does not see them, even for the dialog's own caption.
    switch (message) {
        case WM_SETTEXT:
            return SetText(window, reinterpret_cast<LPCSTR>(lParam));
        case WM_GETTEXT:
            return GetText(window, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        default:
            break;
    }
    if (window->dialogProc != nullptr) {
        // What a dialog procedure leaves unhandled has no default here that the module needs.
        return window->dialogProc(window, message, wParam, lParam);
    }
    return 0;
}

extern "C" {

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    if (!IsWindowRecord(dialog)) return nullptr;
    for (HWND child : dialog->children) {
        // The id is cut to 16 bits, so -1 finds a control stored as 65535. With duplicate ids the
        // first child in the list wins.
        if (child->id == (id & 0xFFFF)) return child;
    }
    return nullptr;
}

HWND WINAPI GetParent(HWND window) {
    return IsWindowRecord(window) ? window->parent : nullptr;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) return 0;
    // Emptied before the handle is checked, so a caller that ignores the 0 still reads a
    // terminated string.
    buffer[0] = 0;
    if (!IsWindowRecord(window)) return 0;
    return static_cast<int>(DeliverMessage(window, WM_GETTEXT, static_cast<WPARAM>(bufferMax),
                                           reinterpret_cast<LPARAM>(buffer)));
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsWindowRecord(window)) return FALSE;
    return static_cast<BOOL>(DeliverMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetClassNameA(HWND window, LPSTR buffer, int bufferMax) {
    if (!IsWindowRecord(window) || buffer == nullptr || bufferMax <= 0) return 0;
    std::size_t copied = std::min<std::size_t>(window->className.size(), bufferMax - 1);
    std::memcpy(buffer, window->className.data(), copied);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
    if (!IsWindowRecord(window)) return 0;
    switch (index) {
        case GWL_ID:
            return window->id;
        case GWL_STYLE:
            return window->style;
        default:
            return 0;
    }
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    if (!IsWindowRecord(window)) return 0;
    // The instance is a pointer and would not fit the 32-bit LONG of GetWindowLongA; other indexes
    // are widened from there.
    if (index == GWLP_HINSTANCE) return reinterpret_cast<LONG_PTR>(window->instance);
    return GetWindowLongA(window, index);
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (!IsWindowRecord(window) || rect == nullptr) return FALSE;
    *rect = window->rect;
    return TRUE;
}

// x and y are screen pixels for a dialog, and pixels from the dialog's client area for a control.
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    if (!IsWindowRecord(window)) return FALSE;
    LONG left = x, top = y;
    // A dialog's parent is its owner, so the missing dialogProc is what marks a control. With the
    // dialog at 100, 50, a control moved to 10, 20 lands at 113, 91.
    if (window->parent != nullptr && IsWindowRecord(window->parent) &&
        window->dialogProc == nullptr) {
        left += window->parent->rect.left + kDialogFramePixels;
        top += window->parent->rect.top + kDialogFramePixels + kDialogCaptionPixels;
    }
    // The shift is taken before the rectangle is overwritten; children then move by it and keep
    // their size.
    LONG dx = left - window->rect.left, dy = top - window->rect.top;
    window->rect = {left, top, left + width, top + height};
    for (HWND child : window->children) {
        child->rect.left += dx;
        child->rect.right += dx;
        child->rect.top += dy;
        child->rect.bottom += dy;
    }
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return kScreenWidth;
        case SM_CYSCREEN:
            return kScreenHeight;
        default:
            return 0;
    }
}

// Runs the handling at once and returns its result, without going through the posted messages.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DeliverMessage(window, message, wParam, lParam);
}

}  // extern "C"
