// settings_posix.cpp: the user's settings folder by the XDG base-directory rules, and private
// folders through mkdtemp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "hostkit/file_paths.h"
#include "hostkit/os/os_settings.h"
#include "hostkit/settings_store.h"

namespace {

// An unset variable and an empty one both give "", so callers treat them alike.
std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string UserSettingsFolderHint() {
    return "$XDG_CONFIG_HOME/button/ or ~/.config/button/";
}

std::string UserSettingsFolder(std::string* why) {
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules say.
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    // With "/home/u/conf" the result is "/home/u/conf/button/"; with "conf" the value is passed
    // over and HOME decides.
    if (!config.empty() && config[0] == '/') return WithTrailingSeparator(config) + "button/";
    std::string home = EnvironmentText("HOME");
    if (!home.empty()) return WithTrailingSeparator(home) + ".config/button/";
    *why = "neither XDG_CONFIG_HOME nor HOME is set";
    return "";
}

bool MakePrivateFolder(const std::string& parent, std::string* made, std::string* error) {
    // mkdtemp overwrites the six X's in place, so pattern is the template before the call and the
    // new folder's name after it. That name has no trailing separator.
    std::string pattern = parent + "button-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        *error = "cannot create a folder for the filter's settings in " + parent + ": " +
                 ErrorText(errno);
        return false;
    }
    *made = pattern;
    return true;
}

void RemoveEmptyFolder(const std::string& folder) {
    // rmdir refuses a folder that still holds something, so leftover files are kept.
    rmdir(folder.c_str());
}

int ReadSmallFile(const std::string& path, unsigned char* bytes, std::size_t size, std::size_t* got,
                  long long* length, std::string* error) {
    // O_NONBLOCK: a FIFO planted under the name must not hold the program up.
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        int reason = errno;
        // ENOENT covers a missing file and a missing folder alike; both count as no file, and
        // error is left alone.
        if (reason == ENOENT) return 0;
        std::string folder = FolderOf(path);
        if (reason == ENOTDIR) {
            *error = folder.substr(0, folder.size() - 1) + ": is a file, not a folder";
        } else {
            *error = path + ": cannot read: " + ErrorText(reason);
        }
        return -1;
    }
    // The checks use the open descriptor, so they describe the very file that is read. A folder
    // also opens with O_RDONLY, and a FIFO opens at once with O_NONBLOCK, so both are turned away
    // here.
    struct stat info;
    int status = -1;
    if (fstat(descriptor, &info) != 0) {
        *error = path + ": cannot read: " + ErrorText(errno);
    } else if (S_ISDIR(info.st_mode)) {
        *error = path + ": is a folder, not a file";
    } else if (!S_ISREG(info.st_mode)) {
        *error = path + ": is not a regular file";
    } else {
        *length = static_cast<long long>(info.st_size);
        *got = 0;
        status = 1;
        // Reads until the buffer is full or the file ends. A 25-byte file with size 10 gives *got
        // 10 and *length 25, which tells the caller that more was there.
        while (*got < size) {
            ssize_t n = read(descriptor, bytes + *got, size - *got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = path + ": cannot read: " + ErrorText(errno);
                status = -1;
            }
            if (n <= 0) break;
            *got += static_cast<std::size_t>(n);
        }
    }
    close(descriptor);
    return status;
}

// The folder must exist, since O_DIRECTORY opens only a folder and creates none. The lock belongs
// to this one opening, so two calls in the same program also wait for each other, and it binds
// only those who take it too.
bool HoldFileLock(const std::string& folder, std::intptr_t* handle, std::string* error) {
    // The folder's own descriptor: every changer opens the same folder, and nothing new is left in
    // the module's folder.
    std::string path = folder;
    int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = path + ": cannot lock: " + ErrorText(errno);
        return false;
    }
    // flock waits here while another holds the lock; a signal can end the wait early, and then it
    // is asked for again.
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        *error = path + ": cannot lock: " + ErrorText(errno);
        close(descriptor);
        return false;
    }
    *handle = descriptor;
    return true;
}

// To be called once for each successful HoldFileLock, as the descriptor's number may be reused
// after closing.
void ReleaseFileLock(std::intptr_t handle) {
    // Closing the descriptor lets the lock go.
    close(static_cast<int>(handle));
}
