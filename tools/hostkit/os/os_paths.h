// os_paths.h: what each platform's file (paths_posix.cpp, paths_windows.cpp) gives file_paths.cpp
// beyond the declarations of file_paths.h.
#pragma once

#include <cstddef>
#include <string>

// 2 for a path that starts with a drive ("C:") on Windows, else 0.
std::size_t DrivePrefixLength(const std::string& path);

// Creates one folder whose parent exists. false with the errno value in *reason.
bool MakeOneFolder(const std::string& folder, int* reason);
