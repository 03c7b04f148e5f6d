// paths_windows.cpp: paths and files on Windows. Paths are UTF-8 inside the program and go to the
// system's W calls in UTF-16 (os/wide_windows.h), in the \\?\ form when they are long.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "hostkit/file_paths.h"
#include "hostkit/os/os_paths.h"
#include "hostkit/os/wide_windows.h"

namespace {

// The errno value nearest to a Windows error, for messages made with ErrorText.
int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// Whether every character of the text has a form in the ANSI code page, and that form.
bool InAnsiCodePage(const std::wstring& text, std::string* ansi) {
    if (text.empty()) {
        ansi->clear();
        return true;
    }
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    ansi->assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                        &(*ansi)[0], size, nullptr, &lossy);
    return !lossy;
}

// The text in the ANSI code page, '?' for each character it lacks.
std::string InAnsiForm(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
    std::string ansi(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                            static_cast<int>(text.size()), &ansi[0], size, "?", nullptr);
    }
    return ansi;
}

}  // namespace

const char kSeparator = '\\';

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::size_t DrivePrefixLength(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::string ProgramPath() {
    // The buffer grows until the name fits: an installed folder may be past MAX_PATH.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return "";
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
                path = L"\\\\" + path.substr(8);
            } else if (path.compare(0, 4, L"\\\\?\\") == 0) {
                path = path.substr(4);
            }
            return Narrow(path);
        }
        if (buffer.size() >= 32768) return "";
        buffer.resize(buffer.size() * 2);
    }
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileSizeOf(const std::string& path, std::int64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    *size =
        static_cast<std::int64_t>((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
}

FILE* OpenFileForReading(const std::string& path) {
    return _wfopen(WidePath(path).c_str(), L"rb");
}

bool RemoveFileAt(const std::string& path) {
    return _wunlink(WidePath(path).c_str()) == 0;
}

bool MakeOneFolder(const std::string& folder, int* reason) {
    if (CreateDirectoryW(WidePath(folder).c_str(), nullptr)) return true;
    *reason = ErrnoOf(GetLastError());
    return false;
}

bool ReplaceWholeFile(const std::string& path, const void* bytes, std::size_t size,
                      std::string* error) {
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = FolderOf(path) + "." + FileNameOf(path) + "." + std::to_string(_getpid()) +
                    "-" + std::to_string(attempt) + ".tmp";
        descriptor = _wopen(WidePath(temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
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
    if (reason == 0 && !MoveFileExW(WidePath(temporary).c_str(), WidePath(path).c_str(),
                                    MOVEFILE_REPLACE_EXISTING)) {
        reason = ErrnoOf(GetLastError());
    }
    if (reason == 0) return true;
    RemoveFileAt(temporary);
    *error = "cannot write " + path + ": " + ErrorText(reason);
    return false;
}

bool FolderForModule(const std::string& folder, std::string* text, std::string* error) {
    // The module takes its folder as narrow text in the ANSI code page. A name that has a form
    // there is given in it; otherwise its short (8.3) name, which is plain ASCII where the volume
    // keeps short names.
    std::wstring wide = Widen(folder);
    if (InAnsiCodePage(wide, text)) return true;
    if (GetFileAttributesW(WidePath(folder).c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (InAnsiCodePage(ShortPath(wide), text)) return true;
        *error = "settings folder " + folder +
                 ": the filter module takes its folder in the system's code page, and neither "
                 "this name nor a short name of it can be written there";
        return false;
    }
    // A folder not made yet has no short name, and no settings file: the module, which only
    // reads the file there (a host makes the folder before the module may save into it), must
    // find none. The nearest folder above that exists is given by its short name and the names
    // below it as the code page has them, with '?' for what it lacks, a character no file name
    // holds, so that nothing can be found there.
    std::wstring existing = wide, rest;
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::size_t end = existing.size();
        while (end > 0 && (existing[end - 1] == L'\\' || existing[end - 1] == L'/'))
            --end;
        while (end > 0 && existing[end - 1] != L'\\' && existing[end - 1] != L'/')
            --end;
        rest = existing.substr(end) + rest;
        existing.resize(end);
    }
    std::wstring above = existing.empty() ? existing : ShortPath(existing);
    *text = InAnsiForm((above.empty() ? existing : above) + rest);
    return true;
}
