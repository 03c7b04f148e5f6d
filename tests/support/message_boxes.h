// message_boxes.h: records the message boxes a module shows, instead of showing them.
//
// Natively the platform layer hands every MessageBoxA to an observer. On Windows the loaded
// module's MessageBoxA import is rewritten to a recorder that answers IDOK at once, so a test can
// see each box the real module asks for without a display or a user to dismiss it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

struct SeenMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Starts recording the boxes that module shows (Windows; natively every box in the process is
// recorded and module is not used) and forgets those recorded so far. False when nothing could be
// patched: a box would then really be shown, and hold the test until someone dismissed it.
bool WatchMessageBoxes(HMODULE module);

// Natively restores boxes to standard error; on Windows the patch ends with the module's unload.
void StopWatchingMessageBoxes();

const std::vector<SeenMessageBox>& SeenMessageBoxes();
