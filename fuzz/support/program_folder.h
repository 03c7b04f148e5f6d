// program_folder.h: where this program lies; the modules are built beside it.
#pragma once

#include <string>

// The folder of the running program, which the modules are built into; ends with '/'.
std::string BuildFolder();
