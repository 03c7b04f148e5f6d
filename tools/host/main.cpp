// main.cpp: button-host, a command-line host for the Button filter module.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "exit_codes.h"
#include "os/host_os.h"

int main(int argc, char** argv) {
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
