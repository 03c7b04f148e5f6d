// module_windows.cpp: the module as a DLL, its exports by ordinal as a paint program takes them.
#include <windows.h>

#include "hostkit/filter_module.h"
#include "hostkit/os/os_module.h"
#include "hostkit/os/wide_windows.h"

std::string ModuleFileName(const std::string& stem) {
    return stem + ".dll";
}

bool ModulesAreFiles() {
    return true;
}

bool OptionsDialogShown() {
    return true;
}

bool OpenModule(const std::string& path, void** handle, std::string* reason) {
    // The wide call, so that a module in any folder can be loaded; the \\?\ form where the path is
    // long. The loader's message boxes stay off: a module it cannot load is reported here.
    UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    *handle = LoadLibraryW(WidePath(path).c_str());
    DWORD code = GetLastError();
    SetErrorMode(before);
    if (*handle == nullptr) {
        // The system's own text for this one names neither the file nor the cause a user meets:
        // a DLL built for the other width (or a file that is no DLL at all).
        *reason = code == ERROR_BAD_EXE_FORMAT
                      ? "not a " + std::to_string(sizeof(void*) * 8) +
                            "-bit DLL (a program loads only DLLs of its own width)"
                      : WindowsErrorText(code);
    }
    return *handle != nullptr;
}

void CloseModule(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

bool FindFilterExports(void* handle, void* exports[3]) {
    // A host calls ordinals 1 to 3; any DLL may export something there, so the ordinal counts only
    // where the export of that name is the same function.
    const char* names[3] = {"FilterGetTitle", "FilterProc", "FilterOption"};
    auto module = static_cast<HMODULE>(handle);
    for (int i = 0; i < 3; ++i) {
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(i + 1));
        if (byOrdinal == nullptr || byOrdinal != GetProcAddress(module, names[i])) return false;
        exports[i] = reinterpret_cast<void*>(byOrdinal);
    }
    return true;
}
