// host_windows.cpp: button-host's platform calls on Windows.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "os/host_os.h"

int ProcessId() {
    return _getpid();
}

int ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int count = static_cast<int>(info.dwNumberOfProcessors);
    return count > 0 ? count : 1;
}

void IgnoreBrokenPipes() {}

bool StandardErrorIsTerminal() {
    return _isatty(2) != 0;
}

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return 0;
}

// Programs open their standard streams in text mode on Windows, which would turn picture bytes
// 0x0A into 0x0D 0x0A.
FILE* BinaryStandardInput() {
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}

FILE* BinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    return stdout;
}

int CreateNewFile(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

FILE* OpenFileStream(int descriptor) {
    return _fdopen(descriptor, "wb");
}

void CloseDescriptor(int descriptor) {
    _close(descriptor);
}

bool RenameOver(const std::string& from, const std::string& to, int* cause) {
    // The C library's rename refuses to replace an existing file on Windows.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    *cause = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

void RemoveFileNow(const char* path) {
    _unlink(path);
}

std::string FileBehindLinks(const std::string& path) {
    return path;
}

void KeepPermissions(int, const std::string&) {}
