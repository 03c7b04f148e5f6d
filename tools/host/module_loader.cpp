// module_loader.cpp: LoadLibrary and ordinals on Windows, dlopen and names natively.
#include "module_loader.h"

#include "file_system.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

// A bare file name would send the loader through its search path; the user means this folder.
std::string LoadablePath(const std::string& path) {
    // A path with a separator anywhere already names a folder and is passed on unchanged; a bare
    // "button.so" becomes "./button.so".
    for (char c : path) {
        if (IsSeparator(c)) return path;
    }
#ifdef _WIN32
    // "C:button.dll" has no separator but does name a drive, and a dot and separator in front
    // would spoil it.
    if (path.size() >= 2 && path[1] == ':') return path;
#endif
    return std::string(".") + kSeparator + path;
}

#ifdef _WIN32
std::string LastErrorText() {
    char text[512] = {};
    // Read before FormatMessageA, which can set a last error of its own.
    DWORD code = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break; "Access is denied.\r\n" is cut to
    // "Access is denied" so that it sits at the end of a one-line message.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        text[--length] = 0;
    }
    // No system text for this code, or nothing left after trimming: the number is given instead.
    if (length == 0) return "error " + std::to_string(code);
    return text;
}
#endif

}  // namespace

std::string DefaultModulePath() {
#ifdef _WIN32
    const char* name = "button.dll";
#else
    const char* name = "button.so";
#endif
    // Beside the program in a build folder; in lib/button/ beside bin/ where it is installed.
    std::string beside = ProgramFolder() + name;
    // From a program in /usr/bin/ this gives /usr/bin/../lib/button/button.so. ProgramFolder's
    // result has to end in a separator, since the names are appended to it directly.
    std::string installed =
        ProgramFolder() + ".." + kSeparator + "lib" + kSeparator + "button" + kSeparator + name;
    if (!PathExists(beside) && PathExists(installed)) return installed;
    return beside;
}

bool LoadHostModule(const std::string& path, HostModule* module, std::string* error) {
    // Only the loader sees this form; the error messages keep the path as the caller gave it.
    std::string loadable = LoadablePath(path);
#ifdef _WIN32
    HMODULE handle = LoadLibraryA(loadable.c_str());
    if (handle == nullptr) {
        *error = path + ": cannot load the module: " + LastErrorText();
        return false;
    }
    auto byOrdinal = [&](int ordinal) {
        return reinterpret_cast<void*>(GetProcAddress(handle, MAKEINTRESOURCEA(ordinal)));
    };
    void* exports[3] = {byOrdinal(1), byOrdinal(2), byOrdinal(3)};
#else
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the module's names from being used to resolve libraries loaded afterwards.
    void* handle = dlopen(loadable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = path + ": cannot load the module: " + dlerror();
        return false;
    }
    void* exports[3] = {dlsym(handle, "FilterGetTitle"), dlsym(handle, "FilterProc"),
                        dlsym(handle, "FilterOption")};
#endif
    // Stored before the exports are checked, because UnloadHostModule closes the library through
    // this field when one is missing.
    module->handle = handle;
    module->getTitle = reinterpret_cast<decltype(&FilterGetTitle)>(exports[0]);
    module->run = reinterpret_cast<decltype(&FilterProc)>(exports[1]);
    module->options = reinterpret_cast<decltype(&FilterOption)>(exports[2]);
    if (module->getTitle == nullptr || module->run == nullptr || module->options == nullptr) {
        UnloadHostModule(module);
        *error = path + ": not a filter module (its title, run and options exports are missing)";
        return false;
    }
    return true;
}

// Clears the function pointers along with the handle, since they point into the library being
// released. A second call finds a null handle and closes nothing.
void UnloadHostModule(HostModule* module) {
    if (module->handle != nullptr) {
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(module->handle));
#else
        dlclose(module->handle);
#endif
    }
    *module = HostModule();
}

std::string ModuleTitle(const HostModule& module) {
    // The module relies on 250 bytes; the rest is room to spare.
    char title[256] = {};
    int one = 0, ten = 0;
    module.getTitle(0, title, &one, &ten);
    // Ends the text within the buffer even if the module filled all 256 bytes. The returned string
    // is a copy, so it outlives the module.
    title[sizeof title - 1] = 0;
    return title;
}
