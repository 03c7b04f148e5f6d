// filter_module.cpp: dlopen and the three C names.
#include "filter_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "plugin/exports.h"

std::string ModuleBesideProgram() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives an empty one.
    std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
    // The cut keeps the last slash: "/opt/x/prog" gives "/opt/x/button.so". With no slash, npos +
    // 1 wraps to 0 and the bare file name is left.
    return program.substr(0, program.rfind('/') + 1) + "button.so";
}

bool LoadFilterModule(const std::string& path, FilterModule* module, std::string* error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = "cannot load the filter module: " + std::string(dlerror());
        return false;
    }
    void* title = dlsym(handle, "FilterGetTitle");
    void* run = dlsym(handle, "FilterProc");
    // Looked up only to prove the file is a filter module; its address is not stored.
    void* options = dlsym(handle, "FilterOption");
    if (title == nullptr || run == nullptr || options == nullptr) {
        dlclose(handle);
        *error = path + " is not a filter module (its title, run and options exports are missing)";
        return false;
    }
    // The module is filled in only here, so a failed load leaves the caller's struct as it was.
    module->handle = handle;
    module->getTitle = title;
    module->run = run;
    return true;
}

void UnloadFilterModule(FilterModule* module) {
    // The reset that follows makes a second unload do nothing.
    if (module->handle != nullptr) dlclose(module->handle);
    *module = FilterModule();
}

std::string FilterTitle(const FilterModule& module) {
    // The module relies on 250 bytes; the rest is room to spare.
    char title[256] = {};
    int one = 0, ten = 0;
    reinterpret_cast<decltype(&FilterGetTitle)>(module.getTitle)(0, title, &one, &ten);
    // Ends the string even if the export filled the whole buffer.
    title[sizeof title - 1] = 0;
    return title;
}
