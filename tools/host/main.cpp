// main.cpp: button-host, a command-line host for the Button filter module.
#include <cerrno>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "exit_codes.h"
#include "standard_streams.h"

namespace {

int RunCommand(const CommandLine& line) {
    switch (line.command) {
        case Command::kHelp:
            std::fputs(HelpText(), stdout);
            return kExitDone;
        case Command::kVersion:
            std::printf("button-host %s\n", BUTTON_HOST_VERSION);
            return kExitDone;
        case Command::kTitle:
            return RunTitleCommand(line);
        case Command::kApply:
            return RunApplyCommand(line);
        case Command::kSettings:
            return RunSettingsCommand(line);
        case Command::kOptions:
            return RunOptionsCommand(line);
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error)) return ReportUsage(error);
    int status = RunCommand(line);
    // What was printed must have reached standard output: a closed or full one is an error (one
    // the command has reported already is not said twice).
    if (status == kExitDone && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        ReportError("standard output: cannot write: " + StandardStreamError(errno));
        return kExitFailed;
    }
    return status;
}
