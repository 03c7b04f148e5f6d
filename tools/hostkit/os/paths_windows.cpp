// paths_windows.cpp: paths and files on Windows, through the narrow (ANSI) calls.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "file_paths.h"
#include "os/os_paths.h"

const char kSeparator = '\\';

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::size_t DrivePrefixLength(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::string ProgramPath() {
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, length);
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeOneFolder(const std::string& folder, int* reason) {
    if (_mkdir(folder.c_str()) == 0) return true;
    *reason = errno;
    return false;
}

bool ReplaceWholeFile(const std::string& path, const void* bytes, std::size_t size,
                      std::string* error) {
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = FolderOf(path) + "." + FileNameOf(path) + "." + std::to_string(_getpid()) +
                    "-" + std::to_string(attempt) + ".tmp";
        descriptor = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                           _S_IREAD | _S_IWRITE);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *error = "cannot write " + path + ": " + ErrorText(errno);
        return false;
    }
    bool written = _write(descriptor, bytes, static_cast<unsigned>(size)) == static_cast<int>(size);
    int reason = written ? 0 : errno;
    if (_close(descriptor) != 0 && reason == 0) reason = errno;
    if (reason == 0 && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        reason = EACCES;
    }
    if (reason == 0) return true;
    _unlink(temporary.c_str());
    *error = "cannot write " + path + ": " + ErrorText(reason);
    return false;
}
