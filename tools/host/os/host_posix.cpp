// host_posix.cpp: button-host's platform calls on Linux.
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "host/os/host_os.h"
#include "hostkit/file_paths.h"

bool ProgramArguments(int argc, char** argv, std::vector<std::string>* arguments, std::string*) {
    arguments->assign(argv, argv + argc);
    return true;
}

void WriteText(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int ProcessId() {
    return static_cast<int>(getpid());
}

// The processors this process may run on, as nproc counts them: a program started under taskset
// or in a container limited to a few processors gets that many workers and threads, not the
// machine's.
int ProcessorCount() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    int count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return count > 0 ? count : 1;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
struct sigaction g_before[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool g_caught = false;

}  // namespace

void CatchEndingSignals(void (*handler)(int)) {
    int i = 0;
    for (int signal : kEndingSignals) {
        struct sigaction before;
        sigaction(signal, nullptr, &before);
        if (!g_caught) g_before[i] = before;
        ++i;
        if (before.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        // One cleanup at a time: the others wait until it has ended the program.
        for (int other : kEndingSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
    g_caught = true;
}

void ReleaseEndingSignals() {
    if (!g_caught) return;
    int i = 0;
    for (int signal : kEndingSignals)
        sigaction(signal, &g_before[i++], nullptr);
    g_caught = false;
}

void EndBySignal(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    raise(signal);
}

void HoldClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

bool StandardErrorIsTerminal() {
    return isatty(2) != 0;
}

int TerminalColumns() {
    winsize size;
    if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

FILE* BinaryStandardInput() {
    return stdin;
}

FILE* BinaryStandardOutput() {
    return stdout;
}

int CreateNewFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

FILE* OpenFileStream(int descriptor) {
    return fdopen(descriptor, "wb");
}

void CloseDescriptor(int descriptor) {
    close(descriptor);
}

OutputKind KindOfOutput(const std::string& path, std::string* what) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ELOOP) return OutputKind::kLinkLoop;
        return OutputKind::kMissing;
    }
    if (S_ISREG(info.st_mode)) return OutputKind::kRegular;
    if (S_ISDIR(info.st_mode)) return OutputKind::kFolder;
    if (S_ISFIFO(info.st_mode)) {
        *what = "a FIFO";
    } else if (S_ISSOCK(info.st_mode)) {
        *what = "a socket";
    } else {
        *what = "a device";
    }
    return OutputKind::kSpecial;
}

bool FlushToDisk(FILE* file, int* cause) {
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        *cause = errno;
        return false;
    }
    return true;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, int* cause) {
    if (replace) {
        if (std::rename(from.c_str(), to.c_str()) == 0) return true;
        *cause = errno;
        return false;
    }
    // The kernel checks and moves in one step, so a file made at to after any earlier check stays.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *cause = errno;
        return false;
    }
    // A file system without the flag: a hard link is made only where no name is, then the
    // temporary name goes.
    if (link(from.c_str(), to.c_str()) != 0) {
        *cause = errno;
        return false;
    }
    unlink(from.c_str());
    return true;
}

void RemoveFileNow(const char* path) {
    unlink(path);
}

std::string FileBehindLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) return current;
        std::string next(target, static_cast<size_t>(length));
        current = next[0] == '/' ? next : FolderOf(current) + next;
    }
    return current;
}

// A replaced file keeps its permission bits; a new one gets what the umask leaves.
void KeepPermissions(int descriptor, const std::string& replaced) {
    struct stat info;
    if (stat(replaced.c_str(), &info) == 0) fchmod(descriptor, info.st_mode & 07777);
}
