// file_system.cpp: paths and folders over the C library, with the platform's own calls where the
// two differ (program location, creating a folder).
#include "file_system.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

// Path splitting here works on the text alone; the file system is asked only about existence,
// folder creation and the program's location. FolderOf does the central cut: ProgramFolder and
// FileNameOf build on it, and MakeFolders climbs through it from a path to its parents.
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string ProgramFolder() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string program(buffer, length);
#else
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string takes its length from the result; a failure
    // gives "", and so an empty folder.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    std::string program = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : "";
#endif
    return FolderOf(program);
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty() || IsSeparator(folder.back())) return folder;
    return folder + kSeparator;
}

std::string FolderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end;
#ifdef _WIN32
    // "C:name" names a file in the current folder of drive C.
    if (end == 0 && path.size() >= 2 && path[1] == ':') end = 2;
#endif
    return path.substr(0, end);
}

// What FolderOf leaves: "a/b.png" gives "b.png", "a/" gives "".
std::string FileNameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
}

namespace {

bool MakeOneFolder(const std::string& folder) {
#ifdef _WIN32
    return _mkdir(folder.c_str()) == 0;
#else
    return mkdir(folder.c_str(), 0777) == 0;
#endif
}

}  // namespace

bool MakeFolders(const std::string& folder, std::string* error) {
    std::string path = folder;
    // FolderOf("a/b/") is "a/b/" itself, so without this the recursion below would never reach
    // "a/". A lone "/" stays.
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    if (path.empty() || IsFolder(path)) return true;
#ifdef _WIN32
    if (path.size() == 2 && path[1] == ':') return true;  // a drive
#endif
    std::string parent = FolderOf(path);
    // Parents come first: for "a/b", "a" is made before "a/b".
    if (!parent.empty() && !MakeFolders(parent, error)) return false;
    // EEXIST also covers a plain file of that name, hence the second look; a folder that appeared
    // since the first check counts as success.
    if (MakeOneFolder(path) || (errno == EEXIST && IsFolder(path))) return true;
    *error = path + ": cannot create the folder: " + ErrorText(errno);
    return false;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}
