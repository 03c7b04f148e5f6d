// main.cpp: button-host, a command-line host for the Button filter module.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/cli/exit_codes.h"
#include "host/cli/standard_streams.h"
#include "host/os/host_os.h"

namespace {

int RunCommand(const CommandLine& line) {
    switch (line.command) {
        case Command::kHelp:
            WriteText(stdout, HelpText());
            return kExitDone;
        case Command::kVersion:
            WriteText(stdout, std::string("button-host ") + BUTTON_HOST_VERSION + "\n");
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
    std::vector<std::string> arguments;
    std::string error;
    if (!ProgramArguments(argc, argv, &arguments, &error)) {
        ReportError(error);
        return kExitFailed;
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    CommandLine line;
    if (!ParseCommandLine(static_cast<int>(arguments.size()), pointers.data(), &line, &error)) {
        return ReportUsage(error);
    }
    int status = RunCommand(line);
    // What was printed must have reached standard output: a closed or full one is an error (one
    // the command has reported already is not said twice).
    if (status == kExitDone && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        ReportError("standard output: cannot write: " + StandardStreamError(errno));
        return kExitFailed;
    }
    return status;
}
