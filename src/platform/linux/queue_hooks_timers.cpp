// queue_hooks_timers.cpp: the post queue, CBT hooks and timers for the headless dialog manager.
//
// Posted messages wait in one queue, oldest first, for the modal loop to take them.
// Hooks are kept per thread, as the platform keeps thread hooks; only WH_CBT exists here, and the
// dialog manager calls it with HCBT_ACTIVATE alone (with no CBTACTIVATESTRUCT: lParam is 0).
// Timers run from the modal loop when no posted message waits. Their time is virtual: the loop
// moves a clock straight to the next timer that is due, so a test's timer fires at once and in
// the order of the elapse times, and nothing sleeps.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/linux/queue_hooks_timers.h"
#include "platform/linux/window_records.h"

namespace {

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
    DWORD threadId;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t due;
};

std::deque<PostedMessage> s_posted;
std::vector<Hook> s_hooks;
std::uintptr_t s_lastHook = 0;
std::vector<Timer> s_timers;
std::uint64_t s_clock = 0;
UINT_PTR s_lastTimerId = 0;

// A timer's shortest interval, as on the platform; 0 would otherwise starve everything else.
constexpr UINT kMinimumElapse = 10;

}  // namespace

bool TakePostedMessage(PostedMessage* posted) {
    if (s_posted.empty()) return false;
    *posted = s_posted.front();
    s_posted.pop_front();
    return true;
}

void DropPostedMessagesFor(HWND window) {
    s_posted.erase(std::remove_if(s_posted.begin(), s_posted.end(),
                                  [window](const PostedMessage& m) { return m.window == window; }),
                   s_posted.end());
}

bool HasCbtHook() {
    DWORD thread = GetCurrentThreadId();
    for (const Hook& hook : s_hooks) {
        if (hook.threadId == thread) return true;
    }
    return false;
}

void CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    // A copy, since a hook may unhook itself or others while it runs.
    std::vector<Hook> hooks = s_hooks;
    for (const Hook& hook : hooks) {
        if (hook.threadId == thread) hook.proc(code, wParam, lParam);
    }
}

bool RunNextTimer() {
    if (s_timers.empty()) return false;
    std::size_t next = 0;
    for (std::size_t i = 1; i < s_timers.size(); ++i) {
        if (s_timers[i].due < s_timers[next].due) next = i;
    }
    Timer timer = s_timers[next];
    if (timer.due > s_clock) s_clock = timer.due;
    s_timers[next].due = s_clock + timer.elapse;
    if (timer.proc != nullptr) {
        timer.proc(timer.window, WM_TIMER, timer.id, static_cast<DWORD>(s_clock));
    } else {
        DeliverMessage(timer.window, WM_TIMER, timer.id, 0);
    }
    return true;
}

void KillTimersOf(HWND window) {
    for (std::size_t i = s_timers.size(); i-- > 0;) {
        if (s_timers[i].window == window) s_timers.erase(s_timers.begin() + i);
    }
}

extern "C" {

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindowRecord(window)) return FALSE;
    s_posted.push_back({window, message, wParam, lParam});
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) {
    return static_cast<DWORD>(gettid());
}

HHOOK WINAPI SetWindowsHookExA(int hookId, HOOKPROC hookProc, HINSTANCE /*module*/,
                               DWORD threadId) {
    if (hookId != WH_CBT || hookProc == nullptr) return nullptr;
    HHOOK handle = reinterpret_cast<HHOOK>(++s_lastHook);
    s_hooks.push_back({handle, hookProc, threadId != 0 ? threadId : GetCurrentThreadId()});
    return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    for (std::size_t i = 0; i < s_hooks.size(); ++i) {
        if (s_hooks[i].handle == hook) {
            s_hooks.erase(s_hooks.begin() + i);
            return TRUE;
        }
    }
    return FALSE;
}

// Hooks here are called one after the other by the manager itself, so there is no next one.
LRESULT WINAPI CallNextHookEx(HHOOK /*hook*/, int /*code*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    if (window != nullptr && !IsWindowRecord(window)) return 0;
    if (elapse < kMinimumElapse) elapse = kMinimumElapse;
    if (window == nullptr) id = ++s_lastTimerId;
    for (Timer& timer : s_timers) {
        if (timer.window == window && timer.id == id) {
            timer = {window, id, elapse, timerProc, s_clock + elapse};
            return window != nullptr ? (id != 0 ? id : 1) : id;
        }
    }
    s_timers.push_back({window, id, elapse, timerProc, s_clock + elapse});
    return window != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    for (std::size_t i = 0; i < s_timers.size(); ++i) {
        if (s_timers[i].window == window && s_timers[i].id == id) {
            s_timers.erase(s_timers.begin() + i);
            return TRUE;
        }
    }
    return FALSE;
}

}  // extern "C"
