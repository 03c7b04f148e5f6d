// file_paths.h: the path and folder operations every host of ours needs, on every platform.
//
// Paths are UTF-8 on Windows (the platform's files turn them into UTF-16 at each system call) and
// 8-bit text as the command line gave them elsewhere. On Windows both '/' and '\' separate names;
// elsewhere only '/'. The platform's own calls (where this program is, making a folder, replacing
// a file) are in os/, one file a platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// The size of a file (not a folder); false when it cannot be told.
bool FileSizeOf(const std::string& path, std::int64_t* size);

// Opens a file for reading bytes; null with errno set. Every file a host reads goes through here,
// so that any name the command line can give can be opened.
FILE* OpenFileForReading(const std::string& path);
// Removes a file; false when it could not.
bool RemoveFileAt(const std::string& path);

// Creates the folder and any missing parents, with the platform's default permissions (on POSIX
// 0777 less the umask). false with "FOLDER: cannot create the folder: REASON".
bool MakeFolders(const std::string& folder, std::string* error);

// Replaces path with bytes through a temporary file beside it that is renamed over it, so that a
// reader finds the old file or the new one, never part of either. The file gets the platform's
// default permissions. false with "cannot write PATH: REASON", the temporary file removed.
bool ReplaceWholeFile(const std::string& path, const void* bytes, std::size_t size,
                      std::string* error);

// The settings folder as the module's narrow interface takes it, a form the module can open (on
// Windows: the name in the ANSI code page, or its short name where the long one has no form
// there). false with a message naming the folder when there is none.
bool FolderForModule(const std::string& folder, std::string* text, std::string* error);

// The C library's text for an errno value.
std::string ErrorText(int error);
