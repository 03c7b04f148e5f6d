// loaded_module.h: the suites' view of a module file loaded through the host kit, as every host
// of ours loads it: its exports typed for calling with the suites' own row functions, and its
// handle as the platform's HMODULE, for the suites that read its resources or patch its imports.
#pragma once

#include <string>

#include "hostkit/filter_module.h"
#include "hostkit/module_exports.h"

struct LoadedModule {
    HMODULE handle = nullptr;  // natively the dlopen handle; none in WebAssembly
    decltype(&FilterGetTitle) getTitle = nullptr;
    decltype(&FilterProc) proc = nullptr;
    decltype(&FilterOption) option = nullptr;
    FilterModule kit;
};

// The path of module name built beside this program (hostkit's ModuleBesideProgram).
std::string ModulePath(const std::string& name);

// True when the module loaded and all three exports were found.
bool LoadModule(const std::string& path, LoadedModule* module);
void UnloadModule(LoadedModule* module);
