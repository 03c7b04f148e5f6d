// loaded_module.cpp: LoadLibrary and ordinals on Windows, dlopen and names natively, the linked
// exports in WebAssembly.
#include "support/loaded_module.h"

#ifndef __EMSCRIPTEN__

#include <filesystem>

namespace fs = std::filesystem;

std::string ProgramFolder() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    fs::path program(std::string(buffer, length));
#else
    fs::path program = fs::read_symlink("/proc/self/exe");
#endif
    std::string folder = program.parent_path().string();
    return folder + static_cast<char>(fs::path::preferred_separator);
}

#endif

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

#elif defined(__EMSCRIPTEN__)

// WebAssembly has no loader: a program that hosts the module links the module's objects in whole
// (cmake/module.cmake), so loading hands out the linked exports. There is no module file; the one
// module there is goes by its bare name.

std::string ProgramFolder() {
    return "./";
}

std::string ModulePath(const std::string& name) {
    return name;
}

bool LoadModule(const std::string& path, LoadedModule* module) {
    if (path != ModulePath("button")) return false;
    module->getTitle = &FilterGetTitle;
    module->proc = &FilterProc;
    module->option = &FilterOption;
    return true;
}

void UnloadModule(LoadedModule* module) {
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
