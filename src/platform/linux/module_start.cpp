// module_start.cpp: the native stand-in for the runtime's DLL start-up routine.
//
// Compiled into every native module, not into the platform library, since it names the module's
// own DllMain and resources. When the shared object is loaded or unloaded it calls the module's
// DllMain with the module's instance handle, as the Windows loader does through the runtime's
// entry point.
#include "platform/linux/module.h"
#include "platform/win32.h"

extern "C" const unsigned char button_module_resources[];
extern "C" const unsigned char button_module_resources_end[];
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

HINSTANCE__ s_module = {nullptr, 0};

__attribute__((constructor)) void AttachModule() {
    s_module.resources = button_module_resources;
    s_module.resourceBytes =
        static_cast<std::size_t>(button_module_resources_end - button_module_resources);
    DllMain(&s_module, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void DetachModule() {
    DllMain(&s_module, DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
