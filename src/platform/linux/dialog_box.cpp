// dialog_box.cpp: modal dialogs from a module's templates, without a display.
//
// DialogBoxParamA builds the dialog and its controls from the classic template, sends
// WM_INITDIALOG, tells the WH_CBT hooks that the dialog is activated (as the platform does when it
// shows the dialog), and then runs a modal loop until EndDialog: posted messages first, then
// timers, whose time passes only in the loop. Escape and Enter posted as WM_KEYDOWN to the dialog
// or one of its controls become commands IDCANCEL and IDOK, as the platform's dialog keyboard
// handling makes them for a dialog without a default push button.
//
// Nothing else could ever end a dialog here, so without a hook to act on it the dialog is not
// created and DialogBoxParamA returns -1 at once, the platform's result for a dialog that cannot
// be created. A loop left with no message and no timer ends its dialog with -1 in the same way.
//
// Dialog units become pixels with one fixed font metric for every typeface: 8 pixels of average
// character width and 16 of height, so a horizontal unit is 2 pixels and a vertical unit 2.
#include <cstdio>

#include "platform/linux/dialog_template.h"
#include "platform/linux/queue_hooks_timers.h"
#include "platform/linux/window_records.h"

namespace {

constexpr int kBaseUnitX = 8;
constexpr int kBaseUnitY = 16;
constexpr LONG kTabStopStyle = 0x00010000;  // WS_TABSTOP

int PixelsX(int units) {
    return units * kBaseUnitX / 4;
}
int PixelsY(int units) {
    return units * kBaseUnitY / 8;
}

HWND BuildDialog(HINSTANCE instance, const DialogTemplate& layout, HWND owner, DLGPROC proc) {
    HWND dialog = CreateWindowRecord(owner, false);
    dialog->className = "#32770";
    dialog->text = layout.caption;
    dialog->style = layout.style;
    dialog->instance = instance;
    dialog->dialogProc = proc;
    // The template's place is taken from the screen's corner, as for a dialog without an owner.
    LONG left = PixelsX(layout.x), top = PixelsY(layout.y);
    dialog->rect = {left, top, left + PixelsX(layout.cx) + 2 * kDialogFramePixels,
                    top + PixelsY(layout.cy) + 2 * kDialogFramePixels + kDialogCaptionPixels};
    LONG clientLeft = left + kDialogFramePixels;
    LONG clientTop = top + kDialogFramePixels + kDialogCaptionPixels;
    for (const DialogItem& item : layout.items) {
        HWND control = CreateWindowRecord(dialog, true);
        control->className = item.className;
        control->id = item.id;
        control->text = item.text;
        control->style = item.style;
        control->instance = instance;
        LONG x = clientLeft + PixelsX(item.x), y = clientTop + PixelsY(item.y);
        control->rect = {x, y, x + PixelsX(item.cx), y + PixelsY(item.cy)};
    }
    return dialog;
}

// The control that WM_INITDIALOG names for the focus: the first tab stop.
HWND FirstTabStop(HWND dialog) {
    for (HWND child : dialog->children) {
        if (child->style & kTabStopStyle) return child;
    }
    return nullptr;
}

bool BelongsTo(HWND window, HWND dialog) {
    return window == dialog || (IsWindowRecord(window) && window->parent == dialog);
}

void Dispatch(HWND dialog, const PostedMessage& posted) {
    if (posted.message == WM_KEYDOWN && BelongsTo(posted.window, dialog) &&
        (posted.wParam == VK_ESCAPE || posted.wParam == VK_RETURN)) {
        int command = posted.wParam == VK_ESCAPE ? IDCANCEL : IDOK;
        DeliverMessage(dialog, WM_COMMAND, MAKEWPARAM(command, 0),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, command)));
        return;
    }
    DeliverMessage(posted.window, posted.message, posted.wParam, posted.lParam);
}

INT_PTR RunModalLoop(HWND dialog) {
    while (!dialog->ended) {
        PostedMessage posted;
        if (TakePostedMessage(&posted)) {
            Dispatch(dialog, posted);
        } else if (!RunNextTimer()) {
            std::fprintf(stderr, "dialog \"%s\": nothing left that could end it\n",
                         dialog->text.c_str());
            dialog->ended = true;
            dialog->result = -1;
        }
    }
    return dialog->result;
}

}  // namespace

extern "C" {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner,
                               DLGPROC dialogProc, LPARAM initParam) {
    if (!HasCbtHook()) return -1;
    HRSRC resource = FindResourceA(instance, templateName, RT_DIALOG);
    if (resource == nullptr) return -1;
    auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource)));
    DialogTemplate layout;
    if (!ReadDialogTemplate(bytes, SizeofResource(instance, resource), &layout)) return -1;
    HWND dialog = BuildDialog(instance, layout, owner, dialogProc);
    DeliverMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstTabStop(dialog)),
                   initParam);
    // A hook may have ended the dialog from inside WM_INITDIALOG already; then it is not shown.
    if (IsWindowRecord(dialog) && !dialog->ended) {
        CallCbtHooks(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(dialog), 0);
    }
    INT_PTR result = IsWindowRecord(dialog) ? RunModalLoop(dialog) : -1;
    DestroyWindowRecord(dialog);
    return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    if (!IsWindowRecord(dialog) || dialog->dialogProc == nullptr) return FALSE;
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

}  // extern "C"
