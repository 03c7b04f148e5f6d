// safe_output.cpp: temporary file, then rename; an interrupt removes the temporary file too.
#include "safe_output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hostkit/file_paths.h"
#include "os/host_os.h"

namespace {

// The temporary file being written, for the interrupt handler; one output is open at a time.
char g_pendingTemp[4096];

extern "C" void RemovePendingTemp(int signal) {
    if (g_pendingTemp[0] != 0) RemoveFileNow(g_pendingTemp);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchInterrupts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    std::signal(SIGINT, RemovePendingTemp);
    std::signal(SIGTERM, RemovePendingTemp);
}

void RemoveFile(const std::string& path) {
    RemoveFileNow(path.c_str());
}

void ForgetPending() {
    g_pendingTemp[0] = 0;
}

}  // namespace

bool OpenSafeOutput(const std::string& finalPath, SafeOutput* output, std::string* error) {
    WatchInterrupts();
    std::string replaced = FileBehindLinks(finalPath);
    std::string stem = FolderOf(replaced) + "." + FileNameOf(replaced) + ".";
    if (stem.size() + 32 > sizeof g_pendingTemp) {
        *error = finalPath + ": cannot write: " + ErrorText(ENAMETOOLONG);
        return false;
    }
    int descriptor = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temp = stem + std::to_string(ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        descriptor = CreateNewFile(temp);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *error = finalPath + ": cannot write: " + ErrorText(errno);
        return false;
    }
    std::memcpy(g_pendingTemp, temp.c_str(), temp.size() + 1);
    KeepPermissions(descriptor, replaced);
    FILE* file = OpenFileStream(descriptor);
    if (file == nullptr) {
        int cause = errno;
        CloseDescriptor(descriptor);
        RemoveFile(temp);
        ForgetPending();
        *error = finalPath + ": cannot write: " + ErrorText(cause);
        return false;
    }
    output->finalPath = finalPath;
    output->replacedPath = replaced;
    output->tempPath = temp;
    output->file = file;
    return true;
}

bool CommitSafeOutput(SafeOutput* output, std::string* error) {
    bool failed = std::ferror(output->file) != 0;
    int cause = errno;
    if (std::fclose(output->file) != 0 && !failed) {
        failed = true;
        cause = errno;
    }
    output->file = nullptr;
    if (!failed && !RenameOver(output->tempPath, output->replacedPath, &cause)) failed = true;
    if (failed) {
        RemoveFile(output->tempPath);
        *error = output->finalPath + ": cannot write: " + ErrorText(cause);
    }
    ForgetPending();
    return !failed;
}

void DiscardSafeOutput(SafeOutput* output) {
    if (output->file != nullptr) std::fclose(output->file);
    output->file = nullptr;
    if (!output->tempPath.empty()) RemoveFile(output->tempPath);
    ForgetPending();
}
