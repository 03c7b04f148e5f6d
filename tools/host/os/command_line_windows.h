// command_line_windows.h: a Windows program's command line is one string, which the program
// splits itself. The wide command line is split here as CommandLineToArgvW splits it, keeping
// what the split itself forgets: whether an argument was quoted (a quoted pattern is a name, not
// a pattern to expand). Workers are started with arguments quoted so that this split gives them
// back unchanged.
#pragma once

#include <string>
#include <vector>

struct RawArgument {
    std::wstring text;
    bool quoted = false;  // some part of it was inside quotes
};

// The program's name, then each argument.
std::vector<RawArgument> SplitCommandLine(const wchar_t* line);

// One argument (UTF-8) as it is written on a command line for the split above to give it back.
std::string QuotedArgument(const std::string& argument);
