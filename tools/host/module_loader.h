// module_loader.h: the module, loaded at run time the way a paint program loads a filter.
//
// On Windows the three exports are taken by ordinal (1 title, 2 run, 3 options); natively by their
// C names.
#pragma once

#include <string>

#include "plugin/exports.h"

struct HostModule {
    void* handle = nullptr;
    decltype(&FilterGetTitle) getTitle = nullptr;
    decltype(&FilterProc) run = nullptr;
    decltype(&FilterOption) options = nullptr;
};

// button.dll or button.so in this program's folder, else in ../lib/button/ from it (an installed
// copy); the first when neither exists, so that the message names it.
std::string DefaultModulePath();

// Loads the module and finds its three exports. false with a message naming the path.
bool LoadHostModule(const std::string& path, HostModule* module, std::string* error);
void UnloadHostModule(HostModule* module);

// The module's title, as the module copies it into a 256-byte buffer.
std::string ModuleTitle(const HostModule& module);
