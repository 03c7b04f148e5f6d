// program_folder.cpp: the running program's folder, from the link the system keeps to it.
#include "support/program_folder.h"

#include <filesystem>

std::string BuildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}
