// file_conditions.cpp: a link to /dev/full (natively with symlink(), under Wine through `ln`), and
// a probe of the read-only attribute through the platform's own file functions.
#include "support/file_conditions.h"

#ifdef _WIN32
#include <string>

#include "platform/win32.h"
#include "support/test_files.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef _WIN32

// Wine's own export that maps a Windows path to the POSIX one; looked up at run time because
// only Wine has it.
typedef char*(__cdecl* UnixFileNameProc)(const wchar_t* path);

std::string UnixPathOf(const std::string& path) {
    auto convert = reinterpret_cast<UnixFileNameProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return "";
    std::wstring wide(path.begin(), path.end());
    char* unixPath = convert(wide.c_str());
    if (unixPath == nullptr) return "";
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// GetFileAttributesA fails on a name that leads to a device; a directory search still finds it.
bool Exists(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Starts a Unix program under Wine, which gives no process to wait on: the caller waits for the
// program's effect instead. Returns an empty string once it has started.
std::string StartUnixProgram(std::string command) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return "cannot start " + command + ", error " + std::to_string(GetLastError());
    }
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    return "";
}

bool AwaitExists(const std::string& path, bool exists) {
    for (int waited = 0; waited < 10000 && Exists(path) != exists; waited += 10)
        Sleep(10);
    return Exists(path) == exists;
}

std::string MakeLink(const std::string& path) {
    std::string target = UnixPathOf(path);
    if (target.empty()) return "no POSIX path for " + path + " (not running under Wine?)";
    std::string command = "Z:\\bin\\ln -s /dev/full \"" + target + "\"";
    std::string problem = StartUnixProgram(command);
    if (problem.empty() && !AwaitExists(path, true)) problem = command + " made no link in 10 s";
    return problem;
}

// DeleteFileA cannot remove a name that leads to a device under Wine, so `rm` does.
void RemoveLink(const std::string& path) {
    std::string target = UnixPathOf(path);
    if (target.empty() || !Exists(path)) return;
    if (StartUnixProgram("Z:\\bin\\rm -f \"" + target + "\"").empty()) AwaitExists(path, false);
}

#else

std::string MakeLink(const std::string& path) {
    if (symlink("/dev/full", path.c_str()) != 0) {
        return "symlink to " + path + " failed: " + std::strerror(errno);
    }
    return "";
}

void RemoveLink(const std::string& path) {
    unlink(path.c_str());
}

#endif

}  // namespace

FullDiskLink::FullDiskLink(const std::string& path) : path_(path), problem_(MakeLink(path)) {}

FullDiskLink::~FullDiskLink() {
    RemoveLink(path_);
}

#ifdef _WIN32

std::string ReadOnlyIsNotEnforcedBecause(const std::string& folder) {
    std::string probe = folder + "read-only-probe";
    WriteFileBytes(probe, {1});
    SetReadOnly(probe, true);
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string reason;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        reason = "this process may write read-only files (Wine run by root)";
    }
    SetReadOnly(probe, false);
    DeleteFileA(probe.c_str());
    return reason;
}

#else

std::string ReadOnlyIsNotEnforcedBecause(const std::string&) {
    return "";
}

#endif
