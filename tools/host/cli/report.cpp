// report.cpp: the program's messages, all on standard error and starting with its name.
#include <cstdio>

#include "host/batch/progress.h"
#include "host/cli/commands.h"
#include "host/cli/exit_codes.h"
#include "host/os/host_os.h"

namespace {

// A batch's worker sends its messages to its parent, framed, instead of to the terminal.
FILE* g_workerSink = nullptr;

}  // namespace

void SendMessagesTo(FILE* sink) {
    g_workerSink = sink;
}

void ReportError(const std::string& message) {
    if (g_workerSink != nullptr) {
        std::string line = message;
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        std::fprintf(g_workerSink, "m %s\n", line.c_str());
        return;
    }
    ClearShownProgress();
    WriteText(stderr, "button-host: " + message + "\n");
}

int ReportUsage(const std::string& message) {
    ReportError(message);
    std::fprintf(stderr, "Try 'button-host --help'.\n");
    return kExitUsage;
}
