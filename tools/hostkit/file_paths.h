// file_paths.h: the path and folder operations every host of ours needs, on every platform.
//
// Paths are 8-bit text as the command line gave them. On Windows both '/' and '\' separate names;
// elsewhere only '/'. The platform's own calls (where this program is, making a folder, replacing
// a file) are in os/, one file a platform.
#pragma once

#include <cstddef>
#include <string>

// The separator this platform writes: '\' on Windows, '/' elsewhere.
extern const char kSeparator;
bool IsSeparator(char c);

// This program's own file, and the folder that holds it ending with a separator ("" when the
// platform cannot say).
std::string ProgramPath();
std::string ProgramFolder();

// folder with a separator at its end (added only when missing); "" stays "".
std::string WithTrailingSeparator(const std::string& folder);

// The folder part of a path, ending with its separator, or "" for a bare file name ("C:" for
// "C:name" on Windows, which names a file in the current folder of drive C).
std::string FolderOf(const std::string& path);
// The last name of a path.
std::string FileNameOf(const std::string& path);

bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// Creates the folder and any missing parents, with the platform's default permissions (on POSIX
// 0777 less the umask). false with "FOLDER: cannot create the folder: REASON".
bool MakeFolders(const std::string& folder, std::string* error);

// Replaces path with bytes through a temporary file beside it that is renamed over it, so that a
// reader finds the old file or the new one, never part of either. The file gets the platform's
// default permissions. false with "cannot write PATH: REASON", the temporary file removed.
bool ReplaceWholeFile(const std::string& path, const void* bytes, std::size_t size,
                      std::string* error);

// The C library's text for an errno value.
std::string ErrorText(int error);
