// commands.h: one function per command; each returns the program's exit status.
#pragma once

#include <cstdio>

#include "host/cli/command_line.h"

int RunTitleCommand(const CommandLine& line);
int RunApplyCommand(const CommandLine& line);
int RunSettingsCommand(const CommandLine& line);
int RunOptionsCommand(const CommandLine& line);

// Messages, all on standard error and starting with the program's name.
void ReportError(const std::string& message);
// A worker's messages go to sink as lines "m MESSAGE", for its parent to report.
void SendMessagesTo(FILE* sink);
// A refused command line: the message and a pointer to --help; returns kExitUsage.
int ReportUsage(const std::string& message);
