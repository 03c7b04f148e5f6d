// The module entry keeps whatever handle the loader passes, on every notification.
#include <gtest/gtest.h>

#include "plugin/module_entry.h"

namespace {

TEST(ModuleEntry, StoresTheHandleOnEveryNotificationAndNeverFails) {
    // The EXPECT macros do not return early, so the saved value is put back even after a failed
    // check.
    HINSTANCE saved = g_hInstance;
    char handles[4];
    const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH,
                             DLL_PROCESS_DETACH};
    for (int i = 0; i < 4; ++i) {
        // Each round has its own address, so a handle left from the round before fails the
        // comparison.
        auto* handle = reinterpret_cast<HINSTANCE>(&handles[i]);
        int marker = 0;
        EXPECT_EQ(DllMain(handle, reasons[i], &marker), TRUE) << "reason " << reasons[i];
        EXPECT_EQ(g_hInstance, handle) << "reason " << reasons[i];
    }
    g_hInstance = saved;
}

}  // namespace
