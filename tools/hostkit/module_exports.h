// module_exports.h: a loaded module's exports with their prototypes, for the hosts that call them
// directly with row functions of their own (the test and benchmark hosts, which watch or time
// each call). Every other host goes through module_run.h.
#pragma once

#include "contract/exports.h"
#include "hostkit/filter_module.h"

inline decltype(&FilterGetTitle) TitleExport(const FilterModule& module) {
    return reinterpret_cast<decltype(&FilterGetTitle)>(module.getTitle);
}
inline decltype(&FilterProc) RunExport(const FilterModule& module) {
    return reinterpret_cast<decltype(&FilterProc)>(module.run);
}
inline decltype(&FilterOption) OptionsExport(const FilterModule& module) {
    return reinterpret_cast<decltype(&FilterOption)>(module.options);
}
