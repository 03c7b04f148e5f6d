// os_module.h: what each platform's loader (module_dlopen.cpp, module_windows.cpp,
// module_linked.cpp) gives filter_module.cpp.
#pragma once

#include <string>

// Whether modules are files a loader opens (false in WebAssembly, where the one module there is
// is linked into the program and goes by its bare name).
bool ModulesAreFiles();

// Opens the module; false with the loader's own reason. handle may stay null where the platform
// has no handles.
bool OpenModule(const std::string& path, void** handle, std::string* reason);
void CloseModule(void* handle);

// The title, run and options exports, in that order; false unless all three are there (and, on
// Windows, at their ordinals under their names).
bool FindFilterExports(void* handle, void* exports[3]);
