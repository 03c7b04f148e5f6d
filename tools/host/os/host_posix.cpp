// host_posix.cpp: button-host's platform calls on Linux.
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "hostkit/file_paths.h"
#include "os/host_os.h"

bool ProgramArguments(int argc, char** argv, std::vector<std::string>* arguments, std::string*) {
    arguments->assign(argv, argv + argc);
    return true;
}

void WriteText(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int ProcessId() {
    return static_cast<int>(getpid());
}

int ProcessorCount() {
    int count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return count > 0 ? count : 1;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool StandardErrorIsTerminal() {
    return isatty(2) != 0;
}

int TerminalColumns() {
    winsize size;
    if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

FILE* BinaryStandardInput() {
    return stdin;
}

FILE* BinaryStandardOutput() {
    return stdout;
}

int CreateNewFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

FILE* OpenFileStream(int descriptor) {
    return fdopen(descriptor, "wb");
}

void CloseDescriptor(int descriptor) {
    close(descriptor);
}

bool RenameOver(const std::string& from, const std::string& to, int* cause) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *cause = errno;
    return false;
}

void RemoveFileNow(const char* path) {
    unlink(path);
}

std::string FileBehindLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) return current;
        std::string next(target, static_cast<size_t>(length));
        current = next[0] == '/' ? next : FolderOf(current) + next;
    }
    return current;
}

// A replaced file keeps its permission bits; a new one gets what the umask leaves.
void KeepPermissions(int descriptor, const std::string& replaced) {
    struct stat info;
    if (stat(replaced.c_str(), &info) == 0) fchmod(descriptor, info.st_mode & 07777);
}
