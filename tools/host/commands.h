// commands.h: one function per command; each returns the program's exit status.
#pragma once

#include "command_line.h"

int RunTitleCommand(const CommandLine& line);
int RunApplyCommand(const CommandLine& line);
int RunSettingsCommand(const CommandLine& line);
int RunOptionsCommand(const CommandLine& line);

// Messages, all on standard error and starting with the program's name.
void ReportError(const std::string& message);
// A refused command line: the message and a pointer to --help; returns kExitUsage.
int ReportUsage(const std::string& message);
