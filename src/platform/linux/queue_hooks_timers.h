// queue_hooks_timers.h: what the headless modal loop draws on besides the window records: the
// queue of posted messages, the thread's CBT hooks and the timers.
//
// All three hold entries that name a window, so destroying a window drops its posted messages and
// kills its timers here (DestroyWindowRecord does both).
#pragma once

#include "platform/win32.h"

// A message posted with PostMessageA and not yet taken.
struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Takes the oldest posted message; false when none is waiting.
bool TakePostedMessage(PostedMessage* posted);
void DropPostedMessagesFor(HWND window);

// Whether a WH_CBT hook is installed on the calling thread; calls each with code, wParam, lParam.
bool HasCbtHook();
void CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// Runs the timer that is due first, advancing a virtual clock to it (nothing waits in real time);
// false when no timer is set.
bool RunNextTimer();
void KillTimersOf(HWND window);
