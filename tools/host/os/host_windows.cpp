// host_windows.cpp: button-host's platform calls on Windows.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>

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

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGBREAK};
void (*g_before[3])(int);
bool g_caught = false;

}  // namespace

void CatchEndingSignals(void (*handler)(int)) {
    int i = 0;
    for (int signal : kEndingSignals) {
        void (*before)(int) = std::signal(signal, handler);
        if (!g_caught) g_before[i] = before;
        if (before == SIG_IGN) std::signal(signal, SIG_IGN);
        ++i;
    }
    g_caught = true;
}

void ReleaseEndingSignals() {
    if (!g_caught) return;
    int i = 0;
    for (int signal : kEndingSignals)
        std::signal(signal, g_before[i++]);
    g_caught = false;
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void HoldClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2) continue;
        int held = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (held >= 0 && held != fd) {
            _dup2(held, fd);
            _close(held);
        }
    }
}

std::int64_t AvailableMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    // A 32-bit process is held to its own address space as well.
    std::uint64_t available = status.ullAvailPhys;
    if (status.ullAvailVirtual < available) available = status.ullAvailVirtual;
    return static_cast<std::int64_t>(available);
}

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

OutputKind KindOfOutput(const std::string& path, std::string*) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OutputKind::kMissing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OutputKind::kFolder;
    return OutputKind::kRegular;
}

bool FlushToDisk(FILE* file, int* cause) {
    if (std::fflush(file) != 0 || _commit(_fileno(file)) != 0) {
        *cause = errno;
        return false;
    }
    return true;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, int* cause) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails where a file already is, in one step.
    if (MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0) {
        return true;
    }
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        *cause = EEXIST;
    } else {
        *cause = code == ERROR_ACCESS_DENIED ? EACCES : EIO;
    }
    return false;
}

void RemoveFileNow(const char* path) {
    _unlink(path);
}

std::string FileBehindLinks(const std::string& path) {
    return path;
}

void KeepPermissions(int, const std::string&) {}
