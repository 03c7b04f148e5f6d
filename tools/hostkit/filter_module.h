// filter_module.h: the filter module, found and loaded at run time the way a paint program loads
// a filter, and its title and options dialog.
//
// Natively the three exports are found by their C names (dlopen); on Windows by ordinal (1 title,
// 2 run, 3 options) once the loader has checked that those ordinals carry those names, so that a
// DLL that merely has three exports is not taken for a filter; in WebAssembly, which has no
// loader, the program links the module in and "loading" hands out the linked exports. The
// exports are kept untyped here: their prototypes bring the module's Win32 vocabulary, which must
// not meet a host's own headers (GIMP's, say). module_run.h runs the filter; module_exports.h
// gives the typed exports to hosts that call them directly.
#pragma once

#include <string>

struct FilterModule {
    void* handle = nullptr;
    void* getTitle = nullptr;  // FilterGetTitle
    void* run = nullptr;       // FilterProc
    void* options = nullptr;   // FilterOption
};

// The file name of module stem on this platform: "stem.dll", "stem.so", or the bare stem in
// WebAssembly.
std::string ModuleFileName(const std::string& stem);

// The path of module stem built beside this program (in WebAssembly its bare name).
std::string ModuleBesideProgram(const std::string& stem);

// The module a host of ours uses when not told otherwise: the module file in this program's
// folder, else in ../lib/button/ from it (an installed copy); the first when neither exists, so
// that a message names it.
std::string DefaultModulePath();
// For a message when the module cannot be loaded from DefaultModulePath: every place looked at,
// "PATH" or "PATH, then PATH".
std::string DefaultModulePlaces();

// Loads the module and finds its three exports. false with "PATH: cannot load the module: REASON"
// or "PATH: not a filter module (...)".
bool LoadFilterModule(const std::string& path, FilterModule* module, std::string* error);
void UnloadFilterModule(FilterModule* module);

// The module's title, as the module copies it into a buffer of the size its interface promises.
std::string FilterTitle(const FilterModule& module);

// Whether the module's options dialog can be shown on this platform (Windows only: natively the
// module's dialogs run on our own platform layer, which draws no windows).
bool OptionsDialogShown();

// Runs the module's options dialog, owned by owner (a window handle, or null), over the settings
// file in folder (ending with a separator; the module saves only into a folder that exists).
// false with a message, the dialog not shown, when the folder has no name the module can open.
bool ShowFilterOptions(const FilterModule& module, void* owner, const std::string& folder,
                       std::string* error);
