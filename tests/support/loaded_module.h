// loaded_module.h: a module file loaded the way a host loads it.
//
// On Windows the exports are taken by ordinal (1 FilterGetTitle, 2 FilterProc, 3 FilterOption);
// natively by their C names through dlopen. A WebAssembly program links the module in and is
// handed its exports.
#pragma once

#include <string>

#include "plugin/exports.h"

struct LoadedModule {
    HMODULE handle = nullptr;  // natively the dlopen handle
    decltype(&FilterGetTitle) getTitle = nullptr;
    decltype(&FilterProc) proc = nullptr;
    decltype(&FilterOption) option = nullptr;
};

// This program's folder, ending with the platform's separator; the modules are built beside it.
std::string ProgramFolder();

// The path of a module built beside this program: name plus ".dll" or ".so".
std::string ModulePath(const std::string& name);

// True when the module loaded and all three exports were found.
bool LoadModule(const std::string& path, LoadedModule* module);
void UnloadModule(LoadedModule* module);
