// workers_windows.cpp: CreateProcess with inherited pipe handles, where the parent looks at each
// pipe in turn without blocking.
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/batch/worker_process.h"
#include "host/os/command_line_windows.h"
#include "hostkit/file_paths.h"
#include "hostkit/os/wide_windows.h"

namespace {

constexpr int kMostWorkers = 256;
std::intptr_t g_registered[kMostWorkers];
volatile int g_registeredCount = 0;

// One job holds every worker, closed only when this process ends: the system then ends the
// workers too (however this process ended), so none goes on to put an output in place.
HANDLE WorkersJob() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectA(nullptr, nullptr);
        if (made != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
        }
        return made;
    }();
    return job;
}

}  // namespace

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
    // CreateProcess takes no \\?\ form: a program past MAX_PATH is started by its short name.
    std::wstring application = Widen(program);
    std::string name = program;
    if (application.size() >= MAX_PATH) {
        std::wstring shortPath = ShortPath(WidePath(program));
        if (!shortPath.empty()) {
            application = shortPath;
            name = Narrow(shortPath);
        }
    }
    std::string command = QuotedArgument(name);
    for (const std::string& argument : arguments)
        command += " " + QuotedArgument(argument);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = childIn;
    start.hStdOutput = childOut;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line it is given.
    std::wstring wide = Widen(command);
    std::vector<wchar_t> text(wide.begin(), wide.end());
    text.push_back(0);
    // Suspended until it is in the job, so that it can start nothing outside it.
    BOOL started = CreateProcessW(application.c_str(), text.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, nullptr, &start, &process);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!started) {
        CloseHandle(parentIn);
        CloseHandle(parentOut);
        *error = "cannot start a worker: " + WindowsErrorText(GetLastError());
        return false;
    }
    if (WorkersJob() != nullptr) AssignProcessToJobObject(WorkersJob(), process.hProcess);
    ResumeThread(process.hThread);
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
