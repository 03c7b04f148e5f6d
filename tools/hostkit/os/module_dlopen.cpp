// module_dlopen.cpp: the module as a shared object, its exports by their C names.
#include <dlfcn.h>

#include "hostkit/filter_module.h"
#include "hostkit/os/os_module.h"

// Opens a shared object and looks up its three exports by name; the handle from OpenModule must
// last as long as those exports are used.
std::string ModuleFileName(const std::string& stem) {
    return stem + ".so";
}

bool ModulesAreFiles() {
    return true;
}

bool OptionsDialogShown() {
    return false;
}

// RTLD_NOW resolves the module's functions at once, so a missing one fails here with a reason
// instead of ending a later run.
bool OpenModule(const std::string& path, void** handle, std::string* reason) {
    *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (*handle == nullptr) *reason = dlerror();
    return *handle != nullptr;
}

void CloseModule(void* handle) {
    dlclose(handle);
}

bool FindFilterExports(void* handle, void* exports[3]) {
    const char* names[3] = {"FilterGetTitle", "FilterProc", "FilterOption"};
    for (int i = 0; i < 3; ++i) {
        exports[i] = dlsym(handle, names[i]);
        if (exports[i] == nullptr) return false;
    }
    return true;
}
