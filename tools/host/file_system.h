// file_system.h: the few path and folder operations the host needs, on both platforms.
//
// Paths are 8-bit text as the command line gave them. On Windows both '/' and '\' separate names;
// natively only '/'.
#pragma once

#include <string>

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsSeparator(char c);

// The folder that holds this program, ending with a separator.
std::string ProgramFolder();

// folder with a separator at its end (added only when missing); "" stays "".
std::string WithTrailingSeparator(const std::string& folder);

// The folder part of a path, ending with its separator, or "" for a bare file name.
std::string FolderOf(const std::string& path);
// The last name of a path.
std::string FileNameOf(const std::string& path);

bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// Creates the folder and any missing parents. false with a message naming the folder on failure.
bool MakeFolders(const std::string& folder, std::string* error);

// The C library's text for an errno value.
std::string ErrorText(int error);
