// message_boxes.cpp: the box recorder over the platform layer's seam or a patched import.
#include "support/message_boxes.h"

#ifdef _WIN32
#include "support/import_patch.h"
#else
#include "platform/linux/seams.h"
#endif

namespace {

std::vector<SeenMessageBox> s_seen;

void Record(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    s_seen.push_back({owner, text ? text : "(null)", caption ? caption : "(null)", type});
}

#ifdef _WIN32
int WINAPI RecordingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Record(owner, text, caption, type);
    return IDOK;
}
#endif

}  // namespace

bool WatchMessageBoxes(HMODULE module) {
    s_seen.clear();
#ifdef _WIN32
    return PatchImport(module, "MessageBoxA", reinterpret_cast<void*>(&RecordingMessageBoxA)) > 0;
#else
    (void)module;
    PlatformObserveMessageBoxes(&Record);
    return true;
#endif
}

void StopWatchingMessageBoxes() {
#ifndef _WIN32
    PlatformObserveMessageBoxes(nullptr);
#endif
}

const std::vector<SeenMessageBox>& SeenMessageBoxes() {
    return s_seen;
}
