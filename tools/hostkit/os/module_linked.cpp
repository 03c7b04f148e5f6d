// module_linked.cpp: WebAssembly, where the program links the module's objects in whole
// (cmake/module.cmake) and loading hands out the linked exports.
#include "contract/exports.h"
#include "hostkit/filter_module.h"
#include "hostkit/os/os_module.h"

std::string ModuleFileName(const std::string& stem) {
    return stem;
}

bool ModulesAreFiles() {
    return false;
}

bool OptionsDialogShown() {
    return false;
}

bool OpenModule(const std::string& path, void** handle, std::string* reason) {
    *handle = nullptr;
    if (path == ModuleFileName("button")) return true;
    *reason = "only the linked module, \"button\", can be loaded here";
    return false;
}

void CloseModule(void*) {}

bool FindFilterExports(void*, void* exports[3]) {
    exports[0] = reinterpret_cast<void*>(&FilterGetTitle);
    exports[1] = reinterpret_cast<void*>(&FilterProc);
    exports[2] = reinterpret_cast<void*>(&FilterOption);
    return true;
}
