// os_settings.h: what each platform's file (settings_posix.cpp, settings_windows.cpp) gives
// settings_store.cpp beyond settings_store.h's UserSettingsFolder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates a new folder under parent (ending with a separator) that only this user can enter;
// false with "cannot create a folder for the filter's settings in PARENT: REASON".
bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error);

// Removes a folder that holds nothing.
void RemoveEmptyFolder(const std::string& folder);

// Reads up to size bytes of the file at path without waiting on it (a FIFO is refused, not
// opened for reading). 1: read, *got bytes of a file *length long; 0: there is no file (nor
// folder); -1: it cannot be read, *error saying why ("PATH: is a folder, not a file", "FOLDER: is
// a file, not a folder", "PATH: cannot read: REASON").
int ReadSmallFile(const std::string& path, unsigned char* bytes, std::size_t size, std::size_t* got,
                  long long* length, std::string* error);

// An exclusive lock on the file at path (created when missing), held until ReleaseFileLock; waits
// for other holders. false with "PATH: cannot lock: REASON".
bool HoldFileLock(const std::string& path, std::intptr_t* handle, std::string* error);
void ReleaseFileLock(std::intptr_t handle);
