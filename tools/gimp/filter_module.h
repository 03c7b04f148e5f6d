// filter_module.h: the filter module, loaded at run time from the plug-in's own folder.
//
// The plug-in is a host like any other: it finds the module's exports by their C names and calls
// them as the module's interface describes. None of the module's code is linked in, so the module
// file beside the plug-in can be replaced without rebuilding it.
#pragma once

#include <string>

// The exports' addresses, typed where they are called (filter_module.cpp, module_run.cpp): the
// exports' header brings the module's Win32 vocabulary, which must not meet GIMP's headers.
struct FilterModule {
    void* handle = nullptr;
    void* getTitle = nullptr;  // FilterGetTitle
    void* run = nullptr;       // FilterProc
};

// button.so in the folder of the running program.
std::string ModuleBesideProgram();

// Loads the module and finds its three exports (a file without all three is no filter module).
// false with a message naming the path.
bool LoadFilterModule(const std::string& path, FilterModule* module, std::string* error);
void UnloadFilterModule(FilterModule* module);

// The module's title, as it copies it into a buffer of the size its interface promises.
std::string FilterTitle(const FilterModule& module);
