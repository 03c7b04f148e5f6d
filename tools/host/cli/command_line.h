// command_line.h: button-host's command line as a plain record.
//
// button-host COMMAND [ARGUMENTS] [OPTIONS]; options may come in any order, as "--name value" or
// "--name=value", and "--" ends them. Each command accepts only its own options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_format.h"
#include "pictures/picture_limits.h"

constexpr int kMostJobs = 256;

enum class Command { kHelp, kVersion, kTitle, kApply, kSettings, kOptions };

struct CommandLine {
    Command command = Command::kHelp;
    std::vector<std::string> inputs;
    std::string output;            // -o
    std::string outDir;            // --out-dir
    std::string format;            // --format, the extension of an output without a file name
    std::string settingsDir;       // --settings
    std::string modulePath;        // --module
    bool quiet = false;            // -q
    bool force = false;            // --force
    int quality = kDefaultQuality;  // --quality, for the formats that take one
    bool qualityGiven = false;     // whether --quality was given
    bool keepOrientation = false;  // --keep-orientation
    bool strictSettings = false;   // --strict-settings
    int jobs = 0;                  // -j, files at once; 0: one per processor
    PictureLimits limits;          // --max-pixels, --max-memory
    bool worker = false;           // --worker: a parallel batch's worker (started by the host)
    std::vector<std::string> arguments;  // argv after the command, as given
    bool valueGiven[4] = {};             // --width, --height, --tone, --blur
    int value[4] = {};
};

// Parses argv. false with a usage message (without the program's name) when refused. Bounds of
// the settings values are checked here, so a refused value never reaches a file.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error);

// An option as the user sees it, from the one table the parser reads: the manual page and the
// bash completion are checked against these (tools/host/dist/).
struct OptionDescription {
    std::string longName;               // without "--"
    char shortName = 0;                 // 0 when none
    std::string valueName;              // empty for a switch
    std::vector<std::string> commands;  // the commands that take it
};
std::vector<OptionDescription> DescribeOptions();

// The --help text.
const char* HelpText();
