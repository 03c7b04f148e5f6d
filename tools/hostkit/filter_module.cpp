// filter_module.cpp: finding the module file and calling its title and options exports.
#include "hostkit/filter_module.h"

#include "contract/exports.h"
#include "hostkit/file_paths.h"
#include "hostkit/os/os_module.h"

namespace {

// A bare file name would send the loader through its search path; the user means this folder.
std::string LoadablePath(const std::string& path) {
    for (char c : path) {
        if (IsSeparator(c)) return path;
    }
    if (!FolderOf(path).empty()) return path;  // "C:name"
    return std::string(".") + kSeparator + path;
}

}  // namespace

std::string ModuleBesideProgram(const std::string& stem) {
    if (!ModulesAreFiles()) return ModuleFileName(stem);
    return ProgramFolder() + ModuleFileName(stem);
}

std::string DefaultModulePath() {
    std::string name = ModuleFileName("button");
    if (!ModulesAreFiles()) return name;
    // Beside the program in a build folder; in lib/button/ beside bin/ where it is installed.
    std::string beside = ProgramFolder() + name;
    std::string installed =
        ProgramFolder() + ".." + kSeparator + "lib" + kSeparator + "button" + kSeparator + name;
    if (!PathExists(beside) && PathExists(installed)) return installed;
    return beside;
}

std::string DefaultModulePlaces() {
    std::string name = ModuleFileName("button");
    if (!ModulesAreFiles()) return name;
    return ProgramFolder() + name + ", then " + ProgramFolder() + ".." + kSeparator + "lib" +
           kSeparator + "button" + kSeparator + name;
}

bool LoadFilterModule(const std::string& path, FilterModule* module, std::string* error) {
    *module = FilterModule();
    std::string reason;
    void* exports[3] = {};
    std::string loadable = ModulesAreFiles() ? LoadablePath(path) : path;
    if (!OpenModule(loadable, &module->handle, &reason)) {
        *error = path + ": cannot load the module: " + reason;
        return false;
    }
    if (!FindFilterExports(module->handle, exports)) {
        UnloadFilterModule(module);
        *error = path + ": not a filter module (its title, run and options exports are missing)";
        return false;
    }
    module->getTitle = exports[0];
    module->run = exports[1];
    module->options = exports[2];
    return true;
}

void UnloadFilterModule(FilterModule* module) {
    if (module->handle != nullptr) CloseModule(module->handle);
    *module = FilterModule();
}

std::string FilterTitle(const FilterModule& module) {
    // The module relies on 250 bytes; the rest is room to spare.
    char title[256] = {};
    int one = 0, ten = 0;
    reinterpret_cast<decltype(&FilterGetTitle)>(module.getTitle)(0, title, &one, &ten);
    title[sizeof title - 1] = 0;
    return title;
}

bool ShowFilterOptions(const FilterModule& module, void* owner, const std::string& folder,
                       std::string* error) {
    std::string folderText;
    if (!FolderForModule(folder, &folderText, error)) return false;
    reinterpret_cast<decltype(&FilterOption)>(module.options)(static_cast<HWND>(owner),
                                                              folderText.c_str());
    return true;
}
