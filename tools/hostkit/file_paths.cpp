// file_paths.cpp: the parts of path handling that read the same on every platform.
#include "hostkit/file_paths.h"

#include <cerrno>
#include <cstring>

#include "hostkit/os/os_paths.h"

std::string ProgramFolder() {
    return FolderOf(ProgramPath());
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty() || IsSeparator(folder.back())) return folder;
    return folder + kSeparator;
}

std::string FolderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end;
    if (end == 0) end = DrivePrefixLength(path);
    return path.substr(0, end);
}

std::string FileNameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

bool MakeFolders(const std::string& folder, std::string* error) {
    std::string path = folder;
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    if (path.empty() || IsFolder(path)) return true;
    if (path.size() == DrivePrefixLength(path)) return true;  // a drive of its own
    std::string parent = FolderOf(path);
    if (!parent.empty() && !MakeFolders(parent, error)) return false;
    int reason = 0;
    if (MakeOneFolder(path, &reason) || IsFolder(path)) return true;
    if (reason == EEXIST) {
        // Something other than a folder holds the name; say what rather than "File exists".
        *error =
            path + (PathExists(path) ? ": is a file, not a folder"
                                     : ": is a symbolic link to something that does not exist");
        return false;
    }
    *error = path + ": cannot create the folder: " + ErrorText(reason);
    return false;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}
