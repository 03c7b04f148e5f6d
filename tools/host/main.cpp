// main.cpp: button-host, a command-line host for the Button filter module.
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "exit_codes.h"

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error)) return ReportUsage(error);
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
