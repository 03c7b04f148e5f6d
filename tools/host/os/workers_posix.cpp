// workers_posix.cpp: fork and exec with pipes, the parent waiting on them with poll.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/batch/worker_process.h"
#include "hostkit/file_paths.h"

namespace {

constexpr int kMostWorkers = 256;
std::intptr_t g_registered[kMostWorkers];
volatile int g_registeredCount = 0;

}  // namespace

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
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A worker ends with its parent, however the parent ended (even by SIGKILL): it is told
        // by SIGTERM, removes the output it was writing and renames nothing into place. A parent
        // gone before this call was made is seen by the worker's new parent id.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The parent's own handlers are not the worker's until it sets its own; a signal the
        // parent ignores (a hang-up under nohup) the worker ignores too.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
            struct sigaction now;
            if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
                std::signal(signal, SIG_DFL);
            }
        }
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
