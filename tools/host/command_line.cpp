// command_line.cpp: one table of options, each with the commands that take it.
#include "command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "settings_folder.h"

namespace {

enum Option {
    kOutput,
    kOutDir,
    kFormat,
    kSettingsDir,
    kModule,
    kQuiet,
    kForce,
    kQuality,
    kKeepOrientation,
    kStrictSettings,
    kJobs,
    kWorker,
    kWidthOption,
    kHeightOption,
    kToneOption,
    kBlurOption,
    kHelpOption,
};

// Bit per command: which commands take an option.
constexpr unsigned kOnTitle = 1u << static_cast<int>(Command::kTitle);
constexpr unsigned kOnApply = 1u << static_cast<int>(Command::kApply);
constexpr unsigned kOnSettings = 1u << static_cast<int>(Command::kSettings);
constexpr unsigned kOnOptions = 1u << static_cast<int>(Command::kOptions);
constexpr unsigned kOnAll = kOnTitle | kOnApply | kOnSettings | kOnOptions;

struct OptionEntry {
    const char* longName;  // without "--"
    char shortName;        // 0 when none
    bool takesValue;
    unsigned commands;
    Option option;
};

const OptionEntry kOptions[] = {
    {"output", 'o', true, kOnApply, kOutput},
    {"out-dir", 0, true, kOnApply, kOutDir},
    {"format", 0, true, kOnApply, kFormat},
    {"settings", 0, true, kOnApply | kOnSettings | kOnOptions, kSettingsDir},
    {"module", 0, true, kOnTitle | kOnApply | kOnOptions, kModule},
    {"quiet", 'q', false, kOnApply, kQuiet},
    {"force", 0, false, kOnApply, kForce},
    {"quality", 0, true, kOnApply, kQuality},
    {"keep-orientation", 0, false, kOnApply, kKeepOrientation},
    {"strict-settings", 0, false, kOnApply, kStrictSettings},
    {"jobs", 'j', true, kOnApply, kJobs},
    {"worker", 0, false, kOnApply, kWorker},
    {"width", 0, true, kOnSettings, kWidthOption},
    {"height", 0, true, kOnSettings, kHeightOption},
    {"tone", 0, true, kOnSettings, kToneOption},
    {"blur", 0, true, kOnSettings, kBlurOption},
    {"help", 'h', false, kOnAll, kHelpOption},
};

struct CommandName {
    const char* name;
    Command command;
};

const CommandName kCommands[] = {
    {"title", Command::kTitle},     {"apply", Command::kApply}, {"settings", Command::kSettings},
    {"options", Command::kOptions}, {"help", Command::kHelp},
};

const char* CommandText(Command command) {
    for (const CommandName& entry : kCommands) {
        if (entry.command == command) return entry.name;
    }
    return "";
}

bool ParseInteger(const std::string& text, int* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || errno != 0 || parsed < INT_MIN || parsed > INT_MAX) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool BoundedValue(const std::string& name, const std::string& text, int low, int high, int* value,
                  std::string* error) {
    if (!ParseInteger(text, value)) {
        *error = "--" + name + " takes a whole number, not '" + text + "'";
        return false;
    }
    if (*value < low || *value > high) {
        *error = "--" + name + " " + text + " is out of bounds (" + std::to_string(low) + " to " +
                 std::to_string(high) + ")";
        return false;
    }
    return true;
}

const OptionEntry* FindOption(const std::string& argument, std::string* inlineValue,
                              bool* hasInline) {
    *hasInline = false;
    if (argument.size() == 2 && argument[0] == '-' && argument[1] != '-') {
        for (const OptionEntry& entry : kOptions) {
            if (entry.shortName == argument[1]) return &entry;
        }
        return nullptr;
    }
    if (argument.compare(0, 2, "--") != 0) return nullptr;
    std::string name = argument.substr(2);
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
        *inlineValue = name.substr(equals + 1);
        *hasInline = true;
        name.resize(equals);
    }
    for (const OptionEntry& entry : kOptions) {
        if (name == entry.longName) return &entry;
    }
    return nullptr;
}

bool TakeOption(const OptionEntry& entry, const std::string& value, CommandLine* line,
                std::string* error) {
    switch (entry.option) {
        case kOutput:
            line->output = value;
            break;
        case kOutDir:
            line->outDir = value;
            break;
        case kFormat:
            // "png" or ".png" alike.
            line->format = !value.empty() && value[0] == '.' ? value.substr(1) : value;
            break;
        case kSettingsDir:
            line->settingsDir = value;
            break;
        case kModule:
            line->modulePath = value;
            break;
        case kQuiet:
            line->quiet = true;
            break;
        case kForce:
            line->force = true;
            break;
        case kKeepOrientation:
            line->keepOrientation = true;
            break;
        case kStrictSettings:
            line->strictSettings = true;
            break;
        case kWorker:
            line->worker = true;
            break;
        case kJobs:
            return BoundedValue("jobs", value, 1, kMostJobs, &line->jobs, error);
        case kQuality:
            return BoundedValue("quality", value, 1, 100, &line->quality, error);
        case kHelpOption:
            line->command = Command::kHelp;
            break;
        case kWidthOption:
        case kHeightOption:
        case kToneOption:
        case kBlurOption: {
            int index = entry.option - kWidthOption;
            const SettingBound& bound = kSettingBounds[index];
            line->valueGiven[index] = true;
            return BoundedValue(bound.name, value, bound.low, bound.high, &line->value[index],
                                error);
        }
    }
    if ((entry.option == kOutput || entry.option == kOutDir || entry.option == kSettingsDir ||
         entry.option == kModule || entry.option == kFormat) &&
        value.empty()) {
        *error = std::string("--") + entry.longName + " needs a value";
        return false;
    }
    return true;
}

// "lower to upper", as the help gives a setting's bounds.
std::string RangeText(const SettingRange& range) {
    return std::to_string(range.lower) + " to " + std::to_string(range.upper);
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
    *line = CommandLine();
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h") return true;
    if (first == "--version") {
        line->command = Command::kVersion;
        return true;
    }
    bool known = false;
    for (const CommandName& entry : kCommands) {
        if (first == entry.name) {
            line->command = entry.command;
            known = true;
        }
    }
    if (!known) {
        *error = "unknown command '" + first + "'";
        return false;
    }
    if (line->command == Command::kHelp) return true;
    Command command = line->command;
    unsigned commandBit = 1u << static_cast<int>(command);
    bool optionsEnded = false;
    line->arguments.assign(argv + 2, argv + argc);
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (command != Command::kApply) {
                *error =
                    std::string(CommandText(command)) + " takes no argument '" + argument + "'";
                return false;
            }
            line->inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasInline = false;
        const OptionEntry* entry = FindOption(argument, &value, &hasInline);
        if (entry == nullptr) {
            *error = "unknown option " + argument;
            return false;
        }
        if ((entry->commands & commandBit) == 0) {
            *error = "--" + std::string(entry->longName) + " is not an option of " +
                     CommandText(command);
            return false;
        }
        if (entry->takesValue && !hasInline) {
            if (i + 1 >= argc) {
                *error = argument + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!entry->takesValue && hasInline) {
            *error = "--" + std::string(entry->longName) + " takes no value";
            return false;
        }
        if (!TakeOption(*entry, value, line, error)) return false;
        if (line->command == Command::kHelp) return true;
    }
    return true;
}

const char* HelpText() {
    // Built once; the settings' bounds are the module's own.
    static const std::string text =
        std::string(
            "Usage: button-host COMMAND [OPTIONS]\n"
            "Bevels pictures with the Button filter module, loaded the way a paint program loads "
            "it.\n"
            "\n"
            "Commands:\n"
            "  title [--module PATH]\n"
            "      Prints the module's title.\n"
            "  apply INPUT... (-o OUTPUT | --out-dir DIR) [--format EXT] [--settings DIR]\n"
            "        [--module PATH] [--quality N] [--keep-orientation] [--strict-settings]\n"
            "        [-q] [--force] [-j N]\n"
            "      Bevels each input with the settings in force. One input takes -o OUTPUT;\n"
            "      several take --out-dir DIR (created when missing), where each output keeps\n"
            "      its input's file name. Reads PNG, JPEG, TIFF, WebP, BMP, TGA, GIF (first\n"
            "      frame) and PNM/PAM; writes PNG, JPEG, TIFF, WebP, BMP, TGA, PPM, PGM, PNM or\n"
            "      PAM by the output's extension. Grey stays grey; alpha passes through where\n"
            "      the format holds it; 16 bits stay 16 where the format holds them; the colour\n"
            "      profile, EXIF, XMP, resolution and comments go along where it holds them.\n"
            "      Pictures are turned upright by their EXIF orientation first.\n"
            "      An input of - is read from standard input; -o - writes standard output in\n"
            "      the format --format EXT names (required there). In a batch, - is written\n"
            "      as stdin.EXT (png without --format).\n"
            "      --quality N  JPEG and WebP quality, 1 to 100 (default 90; WebP 100 lossless)\n"
            "      --keep-orientation  bevel the stored pixels and keep the orientation tag\n"
            "      --force      replace outputs that exist (keeping their permissions; a\n"
            "                   symbolic link is written through to its file)\n"
            "      -j N         bevel N files at once, each in a process of its own (default:\n"
            "                   one per processor; -j 1 one after the other in this one)\n"
            "      --strict-settings  refuse (exit 2) a settings file the options dialog\n"
            "                   could not have written, instead of warning and running\n"
            "      -q           no progress bar and no notes\n"
            "  settings [--width N] [--height N] [--tone N] [--blur N] [--settings DIR]\n"
            "      Without values prints the settings in force; with values writes them,\n"
            "      keeping those not given. Width and height ") +
        RangeText(kFrameRange) + ", tone " + RangeText(kToneRange) + ",\n      blur " +
        RangeText(kBlurRange) +
        ".\n"
        "  options [--settings DIR] [--module PATH]\n"
        "      Opens the module's options dialog (Windows only).\n"
        "\n"
        "  --settings DIR  the settings folder; by default "
#ifdef _WIN32
        "%APPDATA%\\Button\\\n"
#else
        "$XDG_CONFIG_HOME/button/ or ~/.config/button/\n"
#endif
        "  --module PATH   the filter module; by default "
#ifdef _WIN32
        "button.dll"
#else
        "button.so"
#endif
        " beside this program,\n"
        "                  else in ../lib/button/ from its folder\n"
        "  --help, --version\n"
        "\n"
        "Exit status: 0 when every file was done, 1 when a file failed, 2 for a usage error.\n";
    return text.c_str();
}
