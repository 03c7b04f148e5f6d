// dialog_driver.h: runs the options dialog of a loaded module and acts on it once it is up.
//
// The same code drives the real dialog under Wine and the headless one natively: a WH_CBT hook on
// this thread sees the dialog being activated, sets a timer on it, and the timer runs the test's
// action inside the dialog's own modal loop. The action ends the dialog (OK, Cancel, a key, the
// close command); a watchdog timer ends it with 0 if the action does not, and says so.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32.h"
#include "support/loaded_module.h"
#include "support/stored_settings.h"

struct DialogSession {
    int optionResult = 0;          // what FilterOption returned
    bool opened = false;           // the dialog came up and the action ran
    bool watchdog = false;         // the action left the dialog open and the watchdog closed it
    HINSTANCE instance = nullptr;  // the dialog's instance, as the platform reports it
};

using DialogAction = std::function<void(HWND dialog)>;

// Calls the module's FilterOption with folder and runs action on its dialog.
DialogSession RunOptionsDialog(const LoadedModule& module, const std::string& folder,
                               const DialogAction& action);

// What a control shows, read as the user would see it (up to 255 characters).
std::string ControlText(HWND dialog, int id);
// Replaces an edit's or static's text, as typing does; an edit then notifies the dialog.
void TypeText(HWND dialog, int id, const char* text);
// A click on a button: the command the button sends its dialog.
void Click(HWND dialog, int id);
// A scroll message from bar id: WM_HSCROLL or WM_VSCROLL with wParam.
void ScrollFrom(HWND dialog, UINT message, int id, WPARAM wParam);
int ScrollPosition(HWND dialog, int id);
void ScrollRange(HWND dialog, int id, int* minimum, int* maximum);
