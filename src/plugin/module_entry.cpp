// module_entry.cpp: the module entry, which keeps the instance handle and does nothing else.
//
// The handle is how the module finds its own resources (the title and the dialog template). The
// entry runs under the loader's lock, so it allocates nothing and touches no file or resource.
#include "plugin/module_entry.h"

HINSTANCE g_hInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
    g_hInstance = instance;
    return TRUE;
}
