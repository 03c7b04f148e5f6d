// paths_posix.cpp: paths and files on Linux (and under Emscripten's POSIX emulation).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "hostkit/file_paths.h"
#include "hostkit/os/os_paths.h"

// Answers questions about paths with stat and readlink, and replaces a file by writing a temporary
// one beside it and renaming that over the target. Paths go to the system as the bytes given.
// Failure comes back as false, null or an empty string, and the two functions that create or write
// also pass on errno, as a number or as text.
const char kSeparator = '/';

bool IsSeparator(char c) {
    return c == '/';
}

std::size_t DrivePrefixLength(const std::string&) {
    return 0;
}

std::string ProgramPath() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : "";
}

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileSizeOf(const std::string& path, std::int64_t* size) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    *size = static_cast<std::int64_t>(info.st_size);
    return true;
}

FILE* OpenFileForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

bool RemoveFileAt(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool FolderForModule(const std::string& folder, std::string* text, std::string*) {
    // The module opens the bytes it is given, as this program does.
    *text = folder;
    return true;
}

bool MakeOneFolder(const std::string& folder, int* reason) {
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    *reason = errno;
    return false;
}

bool ReplaceWholeFile(const std::string& path, const void* bytes, std::size_t size,
                      std::string* error) {
    // A name of this process's own beside the file; O_EXCL so that nothing already there is
    // written through (a link planted under the name, a second writer's file).
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        // For "/a/set" in process 42 the first try is "/a/.set.42-0.tmp"; only a name already
        // taken moves on to the next attempt.
        temporary = FolderOf(path) + "." + FileNameOf(path) + "." + std::to_string(getpid()) + "-" +
                    std::to_string(attempt) + ".tmp";
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *error = "cannot write " + path + ": " + ErrorText(errno);
        return false;
    }
    const char* at = static_cast<const char*>(bytes);
    std::size_t left = size;
    // write may take fewer bytes than asked, so at and left advance by what it took, and a call
    // interrupted by a signal is repeated.
    while (left > 0) {
        ssize_t done = write(descriptor, at, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        at += done;
        left -= static_cast<std::size_t>(done);
    }
    int reason = left == 0 ? 0 : errno;
    // close can report a write error that write did not, so it is checked before the rename; an
    // earlier reason is kept.
    if (close(descriptor) != 0 && reason == 0) reason = errno;
    // Both names are in one folder, hence one file system, so a reader of path finds either the
    // whole old file or the whole new one.
    if (reason == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) reason = errno;
    if (reason == 0) return true;
    unlink(temporary.c_str());
    *error = "cannot write " + path + ": " + ErrorText(reason);
    return false;
}
