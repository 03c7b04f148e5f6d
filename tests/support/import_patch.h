// import_patch.h (Windows): redirects a module's imported function to a replacement.
#pragma once

#include "platform/win32.h"

// Rewrites every import-table slot of module that names function (any DLL) to point at
// replacement. Returns the number of slots rewritten. Calls made through GetProcAddress are not
// affected; the module code under test calls its imports directly.
int PatchImport(HMODULE module, const char* function, void* replacement);
