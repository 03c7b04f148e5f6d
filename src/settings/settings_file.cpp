// settings_file.cpp: loading and saving the record through the whole-file handle functions.
//
// The file is the record's memory image, read and written in one piece straight into and out of
// g_settings. Neither operation shows a message: callers carry on with whatever the record holds.
#include "platform/win32.h"
#include "settings/settings.h"

namespace {
constexpr UINT kRecordBytes = kSettingsFileBytes;
}  // namespace

// A file that cannot be opened (none yet, no such folder, a path too long to build) means the
// folder has never been saved to, so the defaults stand in. A file that opens is trusted as it is:
// its bytes fill the record from the first byte on and a short file leaves the rest as it was,
// which is why the count read and the values are not checked.
int LoadSettings(const char* folder) {
    char path[kSettingsPathBytes];
    if (!SettingsPath(folder, path)) {
        g_settings = kDefaultSettings;
        return 1;
    }
    HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) {
        g_settings = kDefaultSettings;
        return 1;
    }
    _lread(file, &g_settings, kRecordBytes);
    _lclose(file);
    return 1;
}

// Returns 0 when the file cannot be created or truncated, and also when fewer than all the
// record's bytes reach it (a full disk): the file is then already cut short and the next load
// fills only what it holds. Callers may ignore the result; it exists so that the failure is not
// reported as success.
int SaveSettings(const char* folder) {
    char path[kSettingsPathBytes];
    if (!SettingsPath(folder, path)) return 0;
    HFILE file = _lcreat(path, 0);
    if (file == HFILE_ERROR) return 0;
    UINT written = _lwrite(file, reinterpret_cast<LPCCH>(&g_settings), kRecordBytes);
    _lclose(file);
    return written == kRecordBytes ? 1 : 0;
}
