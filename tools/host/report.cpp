// report.cpp: the program's messages, all on standard error and starting with its name.
#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "progress.h"

void ReportError(const std::string& message) {
    ClearShownProgress();
    std::fprintf(stderr, "button-host: %s\n", message.c_str());
}

int ReportUsage(const std::string& message) {
    ReportError(message);
    std::fprintf(stderr, "Try 'button-host --help'.\n");
    return kExitUsage;
}
