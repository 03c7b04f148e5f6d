// module_entry.h: the module's instance handle, written by the module entry on every notification.
#pragma once

#include "platform/win32.h"

extern HINSTANCE g_hInstance;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
