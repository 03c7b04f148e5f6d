#include "support/loaded_module.h"

#include "support/test_files.h"

#ifdef _WIN32

std::string ModulePath(const std::string& name) {
    return ProgramFolder() + name + ".dll";
}

bool LoadModule(const std::string& path, LoadedModule* module) {
    module->handle = LoadLibraryA(path.c_str());
    if (module->handle == nullptr) return false;
    auto byOrdinal = [&](int ordinal) {
        return reinterpret_cast<void*>(GetProcAddress(module->handle, MAKEINTRESOURCEA(ordinal)));
    };
    module->getTitle = reinterpret_cast<decltype(&FilterGetTitle)>(byOrdinal(1));
    module->proc = reinterpret_cast<decltype(&FilterProc)>(byOrdinal(2));
    module->option = reinterpret_cast<decltype(&FilterOption)>(byOrdinal(3));
    return module->getTitle && module->proc && module->option;
}

void UnloadModule(LoadedModule* module) {
    if (module->handle != nullptr) FreeLibrary(module->handle);
    *module = LoadedModule();
}

#else

#include <dlfcn.h>

std::string ModulePath(const std::string& name) {
    return ProgramFolder() + name + ".so";
}

bool LoadModule(const std::string& path, LoadedModule* module) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    module->handle = static_cast<HMODULE>(handle);
    if (handle == nullptr) return false;
    module->getTitle = reinterpret_cast<decltype(&FilterGetTitle)>(dlsym(handle, "FilterGetTitle"));
    module->proc = reinterpret_cast<decltype(&FilterProc)>(dlsym(handle, "FilterProc"));
    module->option = reinterpret_cast<decltype(&FilterOption)>(dlsym(handle, "FilterOption"));
    return module->getTitle && module->proc && module->option;
}

void UnloadModule(LoadedModule* module) {
    if (module->handle != nullptr) dlclose(module->handle);
    *module = LoadedModule();
}

#endif
