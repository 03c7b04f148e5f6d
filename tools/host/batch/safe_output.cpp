// safe_output.cpp: temporary file, then rename; an interrupt removes the temporary file too.
#include "host/batch/safe_output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/os/host_os.h"
#include "hostkit/file_paths.h"

namespace {

// The temporary file being written, for the interrupt handler; one output is open at a time.
char g_pendingTemp[4096];
// Whether g_pendingTemp holds a whole name. The name is set before the file is created, so that
// a signal arriving just after the creation still finds it; a signal before finds no file there.
volatile std::sig_atomic_t g_pendingSet = 0;

extern "C" void RemovePendingTemp(int signal) {
    if (g_pendingSet != 0) RemoveFileNow(g_pendingTemp);
    EndBySignal(signal);
}

void WatchInterrupts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    CatchEndingSignals(RemovePendingTemp);
}

void RemoveFile(const std::string& path) {
    RemoveFileNow(path.c_str());
}

void NotePending(const std::string& temp) {
    g_pendingSet = 0;
    std::memcpy(g_pendingTemp, temp.c_str(), temp.size() + 1);
    g_pendingSet = 1;
}

void ForgetPending() {
    g_pendingSet = 0;
}

}  // namespace

std::string OutputProblem(const std::string& finalPath, bool replace) {
    std::string what;
    switch (KindOfOutput(finalPath, &what)) {
        case OutputKind::kMissing:
            return "";
        case OutputKind::kRegular:
            return replace ? "" : finalPath + ": exists; pass --force to replace it";
        case OutputKind::kFolder:
            return finalPath + ": is a folder; not replaced";
        case OutputKind::kSpecial:
            return finalPath + ": is " + what + ", not a regular file; not replaced";
        case OutputKind::kLinkLoop:
            return finalPath + ": is a loop of symbolic links; not replaced";
    }
    return "";
}

bool OpenSafeOutput(const std::string& finalPath, bool replace, SafeOutput* output,
                    std::string* error) {
    WatchInterrupts();
    // Only what no output may replace is refused here: a regular file that appeared since the
    // caller's check is found by the rename itself, which cannot be raced.
    *error = OutputProblem(finalPath, true);
    if (!error->empty()) return false;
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
        NotePending(temp);
        descriptor = CreateNewFile(temp);
        if (descriptor < 0) ForgetPending();
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *error = finalPath + ": cannot write: " + ErrorText(errno);
        return false;
    }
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
    output->replace = replace;
    output->file = file;
    return true;
}

bool CommitSafeOutput(SafeOutput* output, std::string* error) {
    int cause = 0;
    bool failed = std::ferror(output->file) != 0;
    if (failed) cause = errno;
    // On disk before the rename: after a crash the output is the old file or the whole new one.
    if (!failed && !FlushToDisk(output->file, &cause)) failed = true;
    if (std::fclose(output->file) != 0 && !failed) {
        failed = true;
        cause = errno;
    }
    output->file = nullptr;
    // With --force the rename replaces whatever is there: a FIFO or a device put there meanwhile
    // is refused first. Without it the rename refuses any file in the way by itself.
    std::string refused;
    if (!failed && output->replace) refused = OutputProblem(output->finalPath, true);
    if (!failed && refused.empty() &&
        !MoveIntoPlace(output->tempPath, output->replacedPath, output->replace, &cause)) {
        failed = true;
        if (cause == EEXIST && !output->replace) {
            refused = output->finalPath +
                      ": appeared while the picture was being made; not replaced (pass --force "
                      "to replace it)";
        }
    }
    if (failed || !refused.empty()) {
        RemoveFile(output->tempPath);
        *error =
            !refused.empty() ? refused : output->finalPath + ": cannot write: " + ErrorText(cause);
        ForgetPending();
        return false;
    }
    ForgetPending();
    return true;
}

void DiscardSafeOutput(SafeOutput* output) {
    if (output->file != nullptr) std::fclose(output->file);
    output->file = nullptr;
    if (!output->tempPath.empty()) RemoveFile(output->tempPath);
    ForgetPending();
}
