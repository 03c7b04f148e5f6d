// settings_windows.cpp: the user's settings folder under APPDATA, and private folders in the
// temporary folder given.
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "hostkit/file_paths.h"
#include "hostkit/os/os_settings.h"
#include "hostkit/os/wide_windows.h"
#include "hostkit/settings_store.h"

// Finds the user's settings folder from APPDATA, makes and removes folders with new names, reads a
// small file with a reason for each failure, and holds a lock while settings change. Paths come in
// as UTF-8 and go through WidePath at the Windows calls. HoldFileLock leaves a handle open, which
// the caller keeps as an integer and must give back to ReleaseFileLock; the other functions keep
// nothing open after they return.
std::string UserSettingsFolderHint() {
    return "%APPDATA%\\Button\\";
}

std::string UserSettingsFolder(std::string* why) {
    // The wide environment: the narrow one holds the ANSI form, '?' for a user name outside it.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    // An empty APPDATA counts as unset, and only then is *why written.
    if (appData != nullptr && appData[0] != 0) {
        return WithTrailingSeparator(Narrow(appData, wcslen(appData))) + "Button\\";
    }
    *why = "APPDATA is not set";
    return "";
}

bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error) {
    // A per-user temporary folder is private already; the name only has to be new.
    int reason = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            parent + "button-" + std::to_string(_getpid()) + "-" + std::to_string(attempt);
        // CreateDirectoryW fails on a name that exists, so success proves that this call made the
        // folder, with no gap between a check and the creation. The name is appended as it is, so
        // parent must end with a separator; process 4711 tries button-4711-0 first.
        if (CreateDirectoryW(WidePath(name).c_str(), nullptr)) {
            *made = name;
            return true;
        }
        reason = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        // Only a taken name is worth another number.
        if (reason != EEXIST) break;
    }
    *error =
        "cannot create a folder for the filter's settings in " + parent + ": " + ErrorText(reason);
    return false;
}

void RemoveEmptyFolder(const std::string& folder) {
    // The call refuses a folder that still holds something, and that failure is not reported.
    RemoveDirectoryW(WidePath(folder).c_str());
}

// Gives 1 for a file read, 0 for no file and -1 with *error set. At most size bytes are read, so
// *got can be less than *length; with no file both are left as they were.
int ReadSmallFile(const std::string& path, unsigned char* bytes, std::size_t size, std::size_t* got,
                  long long* length, std::string* error) {
    DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            // A folder part that is a file reads as a missing path here; say so.
            std::string folder = FolderOf(path);
            DWORD above = GetFileAttributesW(WidePath(folder.substr(0, folder.size() - 1)).c_str());
            if (code == ERROR_PATH_NOT_FOUND && above != INVALID_FILE_ATTRIBUTES &&
                (above & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                *error = folder.substr(0, folder.size() - 1) + ": is a file, not a folder";
                return -1;
            }
            return 0;
        }
        *error = path + ": cannot read: " +
                 (code == ERROR_ACCESS_DENIED ? ErrorText(EACCES) : ErrorText(EIO));
        return -1;
    }
    // Caught before the open, as CreateFileW refuses a folder with "access denied", which would
    // point to the wrong cause.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *error = path + ": is a folder, not a file";
        return -1;
    }
    // Sharing all three rights lets other processes write, rename or delete the file while it is
    // read here.
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = path + ": cannot read: " +
                 (GetLastError() == ERROR_ACCESS_DENIED ? ErrorText(EACCES) : ErrorText(EIO));
        return -1;
    }
    LARGE_INTEGER fileSize;
    *length = GetFileSizeEx(file, &fileSize) ? fileSize.QuadPart : 0;
    DWORD read = 0;
    BOOL readOk = ReadFile(file, bytes, static_cast<DWORD>(size), &read, nullptr);
    CloseHandle(file);
    if (!readOk) {
        *error = path + ": cannot read: " + ErrorText(EIO);
        return -1;
    }
    *got = read;
    return 1;
}

bool HoldFileLock(const std::string& folder, std::intptr_t* handle, std::string* error) {
    // A folder cannot be locked here: a file beside the settings file stands for it.
    std::string path = folder + kSettingsFileName + ".lock";
    // OPEN_ALWAYS makes the lock file the first time and opens it afterwards; it stays after the
    // release.
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = path + ": cannot lock: " +
                 (GetLastError() == ERROR_ACCESS_DENIED ? ErrorText(EACCES) : ErrorText(EIO));
        return false;
    }
    OVERLAPPED at = {};
    // Without LOCKFILE_FAIL_IMMEDIATELY this waits until the holder lets go. The range is one byte
    // at offset 0, which may lie past the end, so an empty file will do.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        *error = path + ": cannot lock: " + ErrorText(EIO);
        CloseHandle(file);
        return false;
    }
    *handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void ReleaseFileLock(std::intptr_t handle) {
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    OVERLAPPED at = {};
    // The range must match the one locked. Closing alone would also free it, but at a moment the
    // system chooses.
    UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
}
