// worker_process.cpp: fork and exec with pipes natively; CreateProcess with inherited pipe handles
// on Windows, where the parent looks at each pipe in turn without blocking.
#include "worker_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "hostkit/file_paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr int kMostWorkers = 256;
std::intptr_t g_registered[kMostWorkers];
volatile int g_registeredCount = 0;

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back: quoted when it holds a blank
// or a quote, with backslashes doubled only before a quote.
std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"')
            out.append(slashes * 2 + 1, '\\');
        else
            out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}
#endif

}  // namespace

int ProcessorCount() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int count = static_cast<int>(info.dwNumberOfProcessors);
#else
    int count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
#endif
    return count > 0 ? count : 1;
}

#ifdef _WIN32

bool StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                 WorkerProcess* worker, std::string* error) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, parentIn = nullptr, parentOut = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &parentIn, &inherit, 0) ||
        !CreatePipe(&parentOut, &childOut, &inherit, 0)) {
        *error = "cannot start a worker: no pipe";
        return false;
    }
    // The parent's ends stay in the parent.
    SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
    std::string command = Quoted(program);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = childIn;
    start.hStdOutput = childOut;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::vector<char> text(command.begin(), command.end());
    text.push_back(0);
    BOOL started = CreateProcessA(program.c_str(), text.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &start, &process);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!started) {
        CloseHandle(parentIn);
        CloseHandle(parentOut);
        *error = "cannot start a worker: error " + std::to_string(GetLastError());
        return false;
    }
    CloseHandle(process.hThread);
    worker->id = reinterpret_cast<std::intptr_t>(process.hProcess);
    worker->input = reinterpret_cast<std::intptr_t>(parentIn);
    worker->output = reinterpret_cast<std::intptr_t>(parentOut);
    return true;
}

bool SendToWorker(WorkerProcess* worker, const std::string& line) {
    std::string text = line + "\n";
    DWORD written = 0;
    return worker->input != -1 &&
           WriteFile(reinterpret_cast<HANDLE>(worker->input), text.data(),
                     static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void CloseWorkerInput(WorkerProcess* worker) {
    if (worker->input == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(worker->input));
    worker->input = -1;
}

void WaitForWorkers(std::vector<WorkerProcess>* workers, int milliseconds) {
    // Anonymous pipes cannot be waited on together: each is looked at in turn, then a short sleep.
    for (int waited = 0; waited <= milliseconds; waited += 5) {
        bool any = false;
        for (WorkerProcess& worker : *workers) {
            if (worker.ended) continue;
            HANDLE pipe = reinterpret_cast<HANDLE>(worker.output);
            DWORD available = 0;
            if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
                worker.ended = true;
                any = true;
                continue;
            }
            if (available == 0) continue;
            char buffer[4096];
            DWORD count = 0;
            DWORD want = available < sizeof buffer ? available : sizeof buffer;
            if (ReadFile(pipe, buffer, want, &count, nullptr) && count > 0) {
                worker.received.append(buffer, count);
                any = true;
            }
        }
        if (any) return;
        Sleep(5);
    }
}

int ReapWorker(WorkerProcess* worker) {
    HANDLE process = reinterpret_cast<HANDLE>(worker->id);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    CloseHandle(reinterpret_cast<HANDLE>(worker->output));
    CloseWorkerInput(worker);
    return static_cast<int>(code);
}

void RegisterWorkerForInterrupt(const WorkerProcess& worker) {
    if (g_registeredCount < kMostWorkers) g_registered[g_registeredCount++] = worker.id;
}

void StopRegisteredWorkers() {
    // A console's Ctrl-C reaches every process attached to it, the workers too, and each removes
    // its own temporary file on the way out: they are given a moment for that, and only those
    // still running after it are ended from here.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    int count = g_registeredCount < MAXIMUM_WAIT_OBJECTS ? g_registeredCount : MAXIMUM_WAIT_OBJECTS;
    for (int i = 0; i < count; ++i)
        handles[i] = reinterpret_cast<HANDLE>(g_registered[i]);
    WaitForMultipleObjects(static_cast<DWORD>(count), handles, TRUE, 2000);
    for (int i = 0; i < g_registeredCount; ++i) {
        TerminateProcess(reinterpret_cast<HANDLE>(g_registered[i]), 130);
    }
}

#else

bool StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                 WorkerProcess* worker, std::string* error) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        *error = "cannot start a worker: " + ErrorText(errno);
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        *error = "cannot start a worker: " + ErrorText(errno);
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The parent's own handlers are not the worker's until it sets its own.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        *error = "cannot start a worker: " + ErrorText(errno);
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    worker->id = pid;
    worker->input = toChild[1];
    worker->output = fromChild[0];
    return true;
}

bool SendToWorker(WorkerProcess* worker, const std::string& line) {
    if (worker->input < 0) return false;
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(static_cast<int>(worker->input), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void CloseWorkerInput(WorkerProcess* worker) {
    if (worker->input < 0) return;
    close(static_cast<int>(worker->input));
    worker->input = -1;
}

void WaitForWorkers(std::vector<WorkerProcess>* workers, int milliseconds) {
    std::vector<pollfd> fds;
    std::vector<WorkerProcess*> owners;
    for (WorkerProcess& worker : *workers) {
        if (worker.ended) continue;
        fds.push_back({static_cast<int>(worker.output), POLLIN, 0});
        owners.push_back(&worker);
    }
    if (fds.empty() || poll(fds.data(), fds.size(), milliseconds) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            owners[i]->received.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            owners[i]->ended = true;
        }
    }
}

int ReapWorker(WorkerProcess* worker) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(worker->id), &status, 0) < 0 && errno == EINTR) {
    }
    close(static_cast<int>(worker->output));
    CloseWorkerInput(worker);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RegisterWorkerForInterrupt(const WorkerProcess& worker) {
    if (g_registeredCount < kMostWorkers) g_registered[g_registeredCount++] = worker.id;
}

void StopRegisteredWorkers() {
    for (int i = 0; i < g_registeredCount; ++i)
        kill(static_cast<pid_t>(g_registered[i]), SIGTERM);
    for (int i = 0; i < g_registeredCount; ++i) {
        int status;
        waitpid(static_cast<pid_t>(g_registered[i]), &status, 0);
    }
}

#endif
