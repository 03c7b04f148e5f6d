// host_process.cpp: fork and exec, with the child's output in pipes or on a pseudo-terminal.
#include "host_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "hostkit/file_paths.h"
#include "support/test_files.h"

std::string BinFolder() {
    return ProgramFolder();
}

namespace {

// The child's standard input: the run's bytes through a pipe, fed by a process of its own so that
// a large input never waits on the child's output, or /dev/null.
int InputFd(const HostRun& run) {
    // Flag 0 is O_RDONLY; a program that reads from here meets the end of its input at once.
    if (run.input.empty()) return open("/dev/null", 0);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // This fork happens in the process that later becomes the program, so the waitpid in RunHost
    // does not wait for the feeder.
    if (fork() == 0) {
        // Holding none of the child's output descriptors, it never delays their end.
        for (int fd = 0; fd < 256; ++fd) {
            // The read end is closed too. Otherwise, once the program stopped reading early, the
            // feeder would keep the pipe alive itself and block on a full one instead of failing
            // its write.
            if (fd != fds[1]) close(fd);
        }
        size_t done = 0;
        while (done < run.input.size()) {
            ssize_t n = write(fds[1], run.input.data() + done, run.input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // Not exit: the exit handlers and stdio buffers copied from the test process must not run
        // or be flushed a second time.
        _exit(0);
    }
    // Without this the program would hold a write end of its own input and never see it end.
    close(fds[1]);
    return fds[0];
}

// Runs in a forked child and never returns: it ends in execvp or _exit. RunHost and StartHost rely
// on that, since a return would carry on with the tests in a second process.
void ChildSetup(const HostRun& run, int outFd, int errFd) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    // The feeder is forked here, ahead of the limits set below, so the address space and processor
    // caps bind the program and not the feeder.
    int inFd = InputFd(run);
    if (inFd >= 0) dup2(inFd, 0);
    for (const EnvSetting& setting : run.env) {
        if (setting.unset) {
            unsetenv(setting.name.c_str());
        } else {
            setenv(setting.name.c_str(), setting.value.c_str(), 1);
        }
    }
    if (!run.folder.empty() && chdir(run.folder.c_str()) != 0) _exit(126);
    if (run.addressSpace > 0) {
        // Soft and hard limit are equal, so an unprivileged program can't raise its own cap; the
        // limit lasts across execvp.
        rlimit limit = {rlim_t(run.addressSpace), rlim_t(run.addressSpace)};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (run.cpuSeconds > 0) {
        rlimit limit = {rlim_t(run.cpuSeconds), rlim_t(run.cpuSeconds)};
        setrlimit(RLIMIT_CPU, &limit);
    }
    std::string program = run.program.empty() ? BinFolder() + "button-host" : run.program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp fails; 127 tells that apart from the 126 of a failed chdir.
    _exit(127);
}

// Reads both descriptors until both are closed (a terminal reports EIO at the child's end).
void Drain(int outFd, int errFd, HostResult* result) {
    // Both are watched at once: reading one to its end first could leave the child stuck on a full
    // pipe at the other.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result->out, &result->err};
    int open = 2;
    while (open > 0) {
        // The 20 seconds limit silence, not the whole run, since each round starts the wait
        // afresh.
        if (poll(fds, 2, 20000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, and the loop at the end uses the same mark to
                // avoid a second close.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
}

bool EndsWithPng(const std::string& path) {
    // Keeps size() - 4 from wrapping round on short paths.
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

bool StartsAsPng(const std::string& path) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

bool WrittenSince(const std::string& path, const timespec& start) {
    struct stat info;
    // Drops folders, among them the . and .. entries that readdir lists.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const timespec& m = info.st_mtim;
    return m.tv_sec > start.tv_sec || (m.tv_sec == start.tv_sec && m.tv_nsec >= start.tv_nsec);
}

// The PNGs a run of button-host wrote: its -o file, those its --out-dir gained, and its standard
// output when that is a PNG (kept in a file of its own to be checked).
std::vector<std::string> WrittenPngs(const HostRun& run, const HostResult& result,
                                     const timespec& start, const std::string& streamCopy) {
    // Relative paths are the child's, from its working folder.
    auto resolved = [&](const std::string& path) {
        return run.folder.empty() || path.empty() || path[0] == '/' ? path
                                                                    : run.folder + "/" + path;
    };
    std::vector<std::string> pngs, folders;
    for (size_t i = 0; i < run.args.size(); ++i) {
        const std::string& arg = run.args[i];
        const std::string next = i + 1 < run.args.size() ? run.args[i + 1] : "";
        // A lone - names standard output, whose bytes are checked through result.out further down.
        if ((arg == "-o" || arg == "--output") && next != "-") {
            pngs.push_back(resolved(next));
        } else if (arg.rfind("--output=", 0) == 0) {
            pngs.push_back(resolved(arg.substr(9)));
        } else if (arg == "--out-dir") {
            folders.push_back(resolved(next));
        } else if (arg.rfind("--out-dir=", 0) == 0) {
            folders.push_back(resolved(arg.substr(10)));
        }
    }
    for (const std::string& folder : folders) {
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                pngs.push_back(folder + "/" + entry->d_name);
            closedir(dir);
        }
    }
    std::vector<std::string> written;
    for (const std::string& path : pngs) {
        // A file of another's (a suite's stand-in that appeared meanwhile) is no PNG inside.
        if (EndsWithPng(path) && WrittenSince(path, start) && StartsAsPng(path)) {
            written.push_back(path);
        }
    }
    // compare cuts the 8 down to the text's length, so short or empty output simply differs.
    if (result.out.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        WriteFileBytes(streamCopy,
                       std::vector<unsigned char>(result.out.begin(), result.out.end()));
        written.push_back(streamCopy);
    }
    return written;
}

// Every PNG the host writes in the suites must pass pngcheck: each chunk once and in its place.
void CheckWrittenPngs(const HostRun& run, const HostResult& result, const timespec& start) {
    if (!run.program.empty()) return;
    TempFolder temp;
    for (const std::string& png : WrittenPngs(run, result, start, temp.path() + "stdout.png")) {
        std::string report = temp.path() + "pngcheck.txt";
        std::string command = "pngcheck -q '" + png + "' >'" + report + "' 2>&1";
        // A pngcheck that can't be started also gives a nonzero status, so a missing tool fails
        // the test instead of skipping the check.
        if (std::system(command.c_str()) != 0) {
            std::vector<unsigned char> said = ReadFileBytes(report);
            ADD_FAILURE() << "pngcheck refuses " << png
                          << ", written by button-host: " << std::string(said.begin(), said.end());
        }
    }
}

}  // namespace

HostResult RunHost(const HostRun& run) {
    HostResult result;
    timespec start;
    // Taken before the fork and on the wall clock, because WrittenSince compares it with file
    // modification times.
    clock_gettime(CLOCK_REALTIME, &start);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return result;
    int childErr = -1, parentErr = -1;
    if (run.terminal) {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(run.columns);
        if (openpty(&parentErr, &childErr, nullptr, nullptr, &size) != 0) return result;
    } else {
        if (pipe(errPipe) != 0) return result;
        parentErr = errPipe[0];
        childErr = errPipe[1];
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(outPipe[0]);
        close(parentErr);
        ChildSetup(run, outPipe[1], childErr);
    }
    // The reads in Drain meet their end only when no write end is left open, this process's copies
    // included. The wait comes after Drain, since a child blocked on a full pipe would never exit.
    close(outPipe[1]);
    close(childErr);
    Drain(outPipe[0], parentErr, &result);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    CheckWrittenPngs(run, result, start);
    return result;
}

// Does without the drain, the wait and the PNG check of RunHost, so waiting on the returned id is
// left to the caller. The terminal and columns fields have no effect here.
int StartHost(const HostRun& run) {
    pid_t pid = fork();
    if (pid == 0) {
        int nullFd = open("/dev/null", O_WRONLY);
        ChildSetup(run, nullFd, nullFd);
    }
    return pid;
}

HostResult RunHost(const std::vector<std::string>& args) {
    HostRun run;
    run.args = args;
    return RunHost(run);
}

std::string Describe(const HostRun& run, const HostResult& result) {
    std::string text = "button-host";
    // The quotes keep empty arguments and those with spaces apart in the message.
    for (const std::string& arg : run.args)
        text += " '" + arg + "'";
    text += "\nexit " + std::to_string(result.exitCode) + "\nstdout: " + result.out +
            "\nstderr: " + result.err;
    return text;
}
