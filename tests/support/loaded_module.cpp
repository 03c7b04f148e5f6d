// loaded_module.cpp: the host kit's loader, with the exports typed.
#include "support/loaded_module.h"

std::string ModulePath(const std::string& name) {
    return ModuleBesideProgram(name);
}

bool LoadModule(const std::string& path, LoadedModule* module) {
    *module = LoadedModule();
    std::string error;
    if (!LoadFilterModule(path, &module->kit, &error)) return false;
    module->handle = static_cast<HMODULE>(module->kit.handle);
    module->getTitle = TitleExport(module->kit);
    module->proc = RunExport(module->kit);
    module->option = OptionsExport(module->kit);
    return true;
}

void UnloadModule(LoadedModule* module) {
    UnloadFilterModule(&module->kit);
    *module = LoadedModule();
}
