// scratch_folder.h: one private folder per fuzzing process for the files the module writes.
#pragma once

#include <cstdint>
#include <string>

// The folder, made on first use under the system's temporary folder and removed when the process
// exits normally. Ends with '/', as the host passes folders.
const std::string& ScratchFolder();

// Removes everything inside folder (kept itself) except the names listed in keep.
void EmptyFolder(const std::string& folder, std::initializer_list<const char*> keep = {});

// The names of the entries in folder, sorted, recursively ("d/x" for x inside d).
std::string ListFolder(const std::string& folder);

// Writes bytes to path, replacing any file there.
void WriteWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// Reads a 32-bit little-endian integer at offset, or fallback when data is too short.
std::int32_t ReadInt32(const std::uint8_t* data, std::size_t size, std::size_t offset,
                       std::int32_t fallback);
