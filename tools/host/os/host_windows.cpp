// host_windows.cpp: button-host's platform calls on Windows. Text is UTF-8 inside the program and
// UTF-16 at every system call (hostkit/os/wide_windows.h).
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cwchar>

#include "host/os/command_line_windows.h"
#include "host/os/host_os.h"
#include "hostkit/file_paths.h"
#include "hostkit/os/wide_windows.h"

namespace {

// The files a pattern's last name matches, with the pattern's folder part as it was written;
// "." and ".." are not matches.
std::vector<std::string> Matches(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WidePath(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
            continue;
        }
        names.push_back(Narrow(found.cFileName, std::wcslen(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    std::string folder = FolderOf(pattern);
    for (std::string& name : names)
        name = folder + name;
    return names;
}

// The wide form of a path for a call that may be made in a signal handler (Windows runs the
// handler on a thread of its own, where these calls may be made): no allocation, one at a time.
const wchar_t* WidePathNow(const char* path) {
    static wchar_t wide[32768];
    static wchar_t full[32768];
    int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 32768);
    if (length <= 0) return nullptr;
    if (length - 1 < MAX_PATH - 12) return wide;
    DWORD size = GetFullPathNameW(wide, 32768 - 4, full + 4, nullptr);
    if (size == 0 || size >= 32768 - 4 || full[4] == L'\\') return wide;
    full[0] = L'\\';
    full[1] = L'\\';
    full[2] = L'?';
    full[3] = L'\\';
    return full;
}

}  // namespace

bool ProgramArguments(int, char**, std::vector<std::string>* arguments, std::string* error) {
    // main's argv went through the ANSI code page, so the arguments are taken from the wide
    // command line instead.
    arguments->clear();
    for (const RawArgument& raw : SplitCommandLine(GetCommandLineW())) {
        std::string argument = Narrow(raw.text);
        bool pattern =
            !arguments->empty() && !raw.quoted && argument.find_first_of("*?") != std::string::npos;
        if (!pattern) {
            arguments->push_back(argument);
            continue;
        }
        std::vector<std::string> matches = Matches(argument);
        if (matches.empty()) {
            *error = argument + ": no file matches";
            return false;
        }
        arguments->insert(arguments->end(), matches.begin(), matches.end());
    }
    return true;
}

void WriteText(FILE* stream, const std::string& text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // A console shows characters, whatever its code page; the stream's own bytes first.
        std::fflush(stream);
        std::wstring wide = Widen(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

int ProcessId() {
    return _getpid();
}

// The processors this process may run on (its affinity, as start /affinity sets it), else the
// system's count.
int ProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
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
    return _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

FILE* OpenFileStream(int descriptor) {
    return _fdopen(descriptor, "wb");
}

void CloseDescriptor(int descriptor) {
    _close(descriptor);
}

OutputKind KindOfOutput(const std::string& path, std::string*) {
    DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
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
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                    replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0) {
        return true;
    }
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        *cause = EEXIST;
    } else {
        *cause = code == ERROR_ACCESS_DENIED                                    ? EACCES
                 : code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ? ENOENT
                 : code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL    ? ENOSPC
                                                                                : EIO;
    }
    return false;
}

void RemoveFileNow(const char* path) {
    const wchar_t* wide = WidePathNow(path);
    if (wide != nullptr) DeleteFileW(wide);
}

std::string FileBehindLinks(const std::string& path) {
    return path;
}

void KeepPermissions(int, const std::string&) {}
