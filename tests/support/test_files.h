// test_files.h: folders and files for tests that work on real files, in both builds.
#pragma once

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder, removed with all it holds at the end of
// the scope. path() ends with the platform's separator, as the host passes folders to the module.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

bool FileExists(const std::string& path);
std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// Makes a file read-only (true) or writable again (false).
void SetReadOnly(const std::string& path, bool readOnly);
