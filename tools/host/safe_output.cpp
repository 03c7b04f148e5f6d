// safe_output.cpp: temporary file, then rename; an interrupt removes the temporary file too.
#include "safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hostkit/file_paths.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace {

// The temporary file being written, for the interrupt handler; one output is open at a time.
char g_pendingTemp[4096];

// Runs inside a signal handler, so it keeps to a fixed buffer and calls that are allowed there.
// Restoring the default action and raising the signal again makes the program end by that signal,
// as its parent expects to see.
extern "C" void RemovePendingTemp(int signal) {
    if (g_pendingTemp[0] != 0) {
#ifdef _WIN32
        _unlink(g_pendingTemp);
#else
        unlink(g_pendingTemp);
#endif
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs the handlers at the first output only; later calls return at once.
void WatchInterrupts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    std::signal(SIGINT, RemovePendingTemp);
    std::signal(SIGTERM, RemovePendingTemp);
}

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

int CreateNew(const std::string& path) {
#ifdef _WIN32
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // O_EXCL makes the call fail with EEXIST when the name is taken, so an existing file is never
    // opened or truncated. The umask still cuts down the 0666.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // The C library's rename refuses to replace an existing file on Windows.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    // On POSIX the rename replaces the target in one step: another process opening that name finds
    // the old file or the new one, not a gap.
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void RemoveFile(const std::string& path) {
#ifdef _WIN32
    _unlink(path.c_str());
#else
    unlink(path.c_str());
#endif
}

void ForgetPending() {
    g_pendingTemp[0] = 0;
}

// The file an output path stands for: a symbolic link is followed, link by link, to the file it
// points to, so that the file there is replaced and the link itself stays.
std::string ReplacedFile(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string current = path;
    // The limit ends the walk when links point at each other in a circle.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        // A path that does not exist yet also ends here, and is returned as the file to create.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        // readlink adds no terminating zero and cuts a long target silently, so a result that
        // fills the buffer is treated as unusable.
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) return current;
        std::string next(target, static_cast<size_t>(length));
        // A relative target counts from the link's own folder: out/a.png pointing to b.png gives
        // out/b.png.
        current = next[0] == '/' ? next : FolderOf(current) + next;
    }
    return current;
#endif
}

// A replaced file keeps its permission bits; a new one gets what the umask leaves.
void KeepPermissions(int descriptor, const std::string& replaced) {
#ifndef _WIN32
    struct stat info;
    // The mask drops the file type bits from the mode. When nothing is there to replace, stat
    // fails and the new file's mode stays as created.
    if (stat(replaced.c_str(), &info) == 0) fchmod(descriptor, info.st_mode & 07777);
#else
    (void)descriptor;
    (void)replaced;
#endif
}

}  // namespace

bool OpenSafeOutput(const std::string& finalPath, SafeOutput* output, std::string* error) {
    WatchInterrupts();
    std::string replaced = ReplacedFile(finalPath);
    // The temporary file sits beside the file it will replace, because a rename cannot cross file
    // systems. For out/a.png and process 412 the first name tried is out/.a.png.412-0.tmp.
    std::string stem = FolderOf(replaced) + "." + FileNameOf(replaced) + ".";
    // The 32 spare bytes cover the process number, dash, attempt, suffix and terminating zero, so
    // the copy into g_pendingTemp below fits.
    if (stem.size() + 32 > sizeof g_pendingTemp) {
        *error = finalPath + ": cannot write: " + ErrorText(ENAMETOOLONG);
        return false;
    }
    int descriptor = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temp = stem + std::to_string(ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        descriptor = CreateNew(temp);
        // Only a taken name is worth another attempt; another number would not cure a missing
        // folder or a denied permission.
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *error = finalPath + ": cannot write: " + ErrorText(errno);
        return false;
    }
    std::memcpy(g_pendingTemp, temp.c_str(), temp.size() + 1);
    KeepPermissions(descriptor, replaced);
#ifdef _WIN32
    FILE* file = _fdopen(descriptor, "wb");
#else
    FILE* file = fdopen(descriptor, "wb");
#endif
    if (file == nullptr) {
        // Saved first, since closing and removing the file may change errno. The descriptor is
        // still ours to close when fdopen fails.
        int cause = errno;
#ifdef _WIN32
        _close(descriptor);
#else
        close(descriptor);
#endif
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
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed even after an earlier error, whose cause is then kept. It must be closed before the
    // rename, as Windows does not move a file held open this way.
    if (std::fclose(output->file) != 0 && !failed) {
        failed = true;
        cause = errno;
    }
    output->file = nullptr;
    if (!failed && !ReplaceFile(output->tempPath, output->replacedPath)) {
        failed = true;
        cause = errno;
#ifdef _WIN32
        // MoveFileExA reports through GetLastError, not errno, so its error is mapped to the
        // nearest errno value.
        cause = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#endif
    }
    if (failed) {
        // The file at the output path has not been touched at this point; only the temporary one
        // goes.
        RemoveFile(output->tempPath);
        *error = output->finalPath + ": cannot write: " + ErrorText(cause);
    }
    ForgetPending();
    return !failed;
}

void DiscardSafeOutput(SafeOutput* output) {
    // CommitSafeOutput sets file to null, so a discard after it does not close the file twice.
    if (output->file != nullptr) std::fclose(output->file);
    output->file = nullptr;
    if (!output->tempPath.empty()) RemoveFile(output->tempPath);
    ForgetPending();
}
