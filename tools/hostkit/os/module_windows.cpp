// module_windows.cpp: the module as a DLL, its exports by ordinal as a paint program takes them.
#include <windows.h>

#include "filter_module.h"
#include "os/os_module.h"

namespace {

std::string LastErrorText() {
    char text[512] = {};
    DWORD code = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        text[--length] = 0;
    }
    if (length == 0) return "error " + std::to_string(code);
    return text;
}

}  // namespace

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
    *handle = LoadLibraryA(path.c_str());
    if (*handle == nullptr) *reason = LastErrorText();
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
