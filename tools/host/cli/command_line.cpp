// command_line.cpp: one table of options, each with the commands that take it.
#include "host/cli/command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/cli/settings_folder.h"
#include "hostkit/filter_module.h"
#include "pictures/picture_format.h"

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
    kMaxPixels,
    kMaxMemory,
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

// In an option's help, these stand for the platform's defaults of --settings and --module, which
// the host kit names, and for what the build's formats say of quality: the formats that take one,
// those at 100 lossless, and its default.
constexpr char kSettingsDefaultMark[] = "@SETTINGS@";
constexpr char kModuleNameMark[] = "@MODULE@";
constexpr char kQualityFormatsMark[] = "@QUALITY_FORMATS@";
constexpr char kLosslessFormatsMark[] = "@LOSSLESS_FORMATS@";
constexpr char kQualityDefaultMark[] = "@QUALITY@";

struct OptionEntry {
    const char* longName;   // without "--"
    char shortName;         // 0 when none
    const char* valueName;  // as the help and the manual page name it; null for a switch
    unsigned commands;
    Option option;
    bool shown;  // false for the one the host gives its own workers, which no user types
    // The option's line in --help, "\n" between its lines; null for an option the text around
    // the lines describes. An option of one command is listed under it, one of several after
    // the commands.
    const char* help;
    bool TakesValue() const { return valueName != nullptr; }
};

const OptionEntry kOptions[] = {
    {"output", 'o', "OUTPUT", kOnApply, kOutput, true, nullptr},
    {"out-dir", 0, "DIR", kOnApply, kOutDir, true, nullptr},
    {"format", 0, "EXT", kOnApply, kFormat, true, nullptr},
    {"quality", 0, "N", kOnApply, kQuality, true,
     "@QUALITY_FORMATS@ quality, 1 to 100 (default @QUALITY@;\n"
     "@LOSSLESS_FORMATS@ at 100 lossless)"},
    {"keep-orientation", 0, nullptr, kOnApply, kKeepOrientation, true,
     "bevel the stored pixels and keep the orientation tag"},
    {"force", 0, nullptr, kOnApply, kForce, true,
     "replace outputs that exist (keeping their permissions; a\n"
     "symbolic link is written through to its file)"},
    {"jobs", 'j', "N", kOnApply, kJobs, true,
     "bevel N files at once, each in a process of its own (default:\n"
     "one per processor; -j 1 one after the other in this one)"},
    {"max-pixels", 0, "N", kOnApply, kMaxPixels, true,
     "refuse pictures of more than N pixels (default 256M, 16384 x\n"
     "16384; K, M, G multiply by 2^10, 2^20, 2^30; 0: only the filter's\n"
     "own bound)"},
    {"max-memory", 0, "N", kOnApply, kMaxMemory, true,
     "refuse a picture whose decode, filter and encode would take more\n"
     "than N bytes, and start no more workers than fit (default: the\n"
     "memory available; 0: no limit)"},
    {"strict-settings", 0, nullptr, kOnApply, kStrictSettings, true,
     "refuse (exit 2) a settings file the options dialog\n"
     "could not have written, instead of warning and running"},
    {"quiet", 'q', nullptr, kOnApply, kQuiet, true, "no progress bar and no notes"},
    {"worker", 0, nullptr, kOnApply, kWorker, false, nullptr},
    {"settings", 0, "DIR", kOnApply | kOnSettings | kOnOptions, kSettingsDir, true,
     "the settings folder; by default @SETTINGS@"},
    {"module", 0, "PATH", kOnTitle | kOnApply | kOnOptions, kModule, true,
     "the filter module; by default @MODULE@ beside this program,\n"
     "else in ../lib/button/ from its folder"},
    // The settings, in their table's order; their help is the table's (SettingLines).
    {kSettingFields[0].key, 0, "N", kOnSettings, kWidthOption, true, nullptr},
    {kSettingFields[1].key, 0, "N", kOnSettings, kHeightOption, true, nullptr},
    {kSettingFields[2].key, 0, "N", kOnSettings, kToneOption, true, nullptr},
    {kSettingFields[3].key, 0, "N", kOnSettings, kBlurOption, true, nullptr},
    {"help", 'h', nullptr, kOnAll, kHelpOption, true, nullptr},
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
        // Digits alone that do not fit are a number out of bounds, not a text that is no number.
        bool digits = !text.empty();
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool sign = i == 0 && (text[i] == '-' || text[i] == '+') && text.size() > 1;
            digits = digits && (sign || std::isdigit(static_cast<unsigned char>(text[i])));
        }
        *error = "--" + name +
                 (digits ? " " + text + " is out of bounds (" + std::to_string(low) + " to " +
                               std::to_string(high) + ")"
                         : " takes a whole number, not '" + text + "'");
        return false;
    }
    if (*value < low || *value > high) {
        *error = "--" + name + " " + text + " is out of bounds (" + std::to_string(low) + " to " +
                 std::to_string(high) + ")";
        // -j 0 could mean "as many as there are processors": that is what leaving it out does.
        if (name == "jobs" && *value == 0) *error += "; leave -j out for one per processor";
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

// The switches' fields; null for an option that takes a value.
bool* SwitchOf(Option option, CommandLine* line) {
    switch (option) {
        case kQuiet:
            return &line->quiet;
        case kForce:
            return &line->force;
        case kKeepOrientation:
            return &line->keepOrientation;
        case kStrictSettings:
            return &line->strictSettings;
        case kWorker:
            return &line->worker;
        default:
            return nullptr;
    }
}

// The options whose value is a text, which must not be empty.
bool TakeText(const OptionEntry& entry, const std::string& value, CommandLine* line,
              std::string* error) {
    if (value.empty()) {
        *error = std::string("--") + entry.longName + " needs a value";
        return false;
    }
    switch (entry.option) {
        case kOutput:
            line->output = value;
            break;
        case kOutDir:
            line->outDir = value;
            break;
        case kFormat:
            // "png" or ".png" alike.
            line->format = value[0] == '.' ? value.substr(1) : value;
            break;
        case kSettingsDir:
            line->settingsDir = value;
            break;
        default:
            line->modulePath = value;
            break;
    }
    return true;
}

// --max-pixels and --max-memory: a count with an optional binary suffix.
bool TakeCount(const OptionEntry& entry, const std::string& value, CommandLine* line,
               std::string* error) {
    std::int64_t* count =
        entry.option == kMaxPixels ? &line->limits.maxPixels : &line->limits.maxMemory;
    if (ParseCount(value, count)) return true;
    *error = std::string("--") + entry.longName +
             " takes a whole number (with K, M or G after it for 2^10, 2^20, 2^30), not '" + value +
             "'";
    return false;
}

bool TakeOption(const OptionEntry& entry, const std::string& value, CommandLine* line,
                std::string* error) {
    if (bool* on = SwitchOf(entry.option, line)) {
        *on = true;
        return true;
    }
    switch (entry.option) {
        case kOutput:
        case kOutDir:
        case kFormat:
        case kSettingsDir:
        case kModule:
            return TakeText(entry, value, line, error);
        case kJobs:
            return BoundedValue("jobs", value, 1, kMostJobs, &line->jobs, error);
        case kQuality:
            line->qualityGiven = true;
            return BoundedValue("quality", value, 1, 100, &line->quality, error);
        case kMaxPixels:
        case kMaxMemory:
            return TakeCount(entry, value, line, error);
        case kHelpOption:
            line->command = Command::kHelp;
            return true;
        default: {
            // The four settings, in the table's order.
            int index = entry.option - kWidthOption;
            const SettingField& field = kSettingFields[index];
            line->valueGiven[index] = true;
            return BoundedValue(field.key, value, field.range.lower, field.range.upper,
                                &line->value[index], error);
        }
    }
}

// "JPEG, WebP and JPEG XL": the names of the formats written that have the fact.
std::string FormatsWith(bool FormatFacts::*fact) {
    std::vector<std::string> names;
    for (const PictureFormat* format : kPictureFormats) {
        if (format->encode != nullptr && format->facts.*fact) names.push_back(format->name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::string WithDefaults(std::string help) {
    const std::pair<const char*, std::string> marks[] = {
        {kSettingsDefaultMark, UserSettingsFolderHint()},
        {kModuleNameMark, ModuleFileName("button")},
        {kQualityFormatsMark, FormatsWith(&FormatFacts::quality)},
        {kLosslessFormatsMark, FormatsWith(&FormatFacts::losslessAtTop)},
        {kQualityDefaultMark, std::to_string(kDefaultQuality)}};
    for (const auto& mark : marks) {
        std::size_t at = help.find(mark.first);
        if (at != std::string::npos) help.replace(at, std::strlen(mark.first), mark.second);
    }
    return help;
}

// The help lines of the options that have them: those of the command alone (commands one bit)
// or those of several commands (commands 0). Each is "NAME VALUE" padded to the width, then its
// text, whose further lines line up under the first.
std::string OptionLines(unsigned commands, const std::string& indent, std::size_t width) {
    std::string text;
    for (const OptionEntry& entry : kOptions) {
        if (entry.help == nullptr) continue;
        bool alone = (entry.commands & (entry.commands - 1)) == 0;
        if (commands != 0 ? entry.commands != commands : alone) continue;
        std::string label = entry.shortName != 0 ? std::string("-") + entry.shortName
                                                 : std::string("--") + entry.longName;
        if (entry.TakesValue()) label += std::string(" ") + entry.valueName;
        if (label.size() < width) label.resize(width, ' ');
        std::string under = "\n" + indent + std::string(width + 2, ' ');
        std::string help = WithDefaults(entry.help);
        for (std::size_t at = help.find('\n'); at != std::string::npos;
             at = help.find('\n', at + under.size())) {
            help.replace(at, 1, under);
        }
        text += indent + label + "  " + help + "\n";
    }
    return text;
}

// "A, B and C" or "A, B or C".
std::string Listed(const std::vector<std::string>& names, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? std::string(" ") + last + " " : ", ";
        text += names[i];
    }
    return text;
}

// Words filled into lines of the help's width: the first line starts with first, the others with
// next.
std::string Filled(const std::string& words, const std::string& first = "      ",
                   const std::string& next = "      ") {
    constexpr std::size_t kWidth = 84;
    std::string text, line = first;
    bool bare = true;  // no word on the line yet
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        if (!bare && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line = next;
            bare = true;
        }
        line += (bare ? "" : " ") + word;
        bare = false;
        at = end + 1;
    }
    return text + line + "\n";
}

// The settings command's synopsis and its options' lines, from the settings' table: "--width N"
// padded to the width, then the setting's summary, its further lines under the first.
std::string SettingsText(const std::string& indent, std::size_t width) {
    std::string synopsis = indent + "settings";
    std::string lines;
    for (const SettingField& field : kSettingFields) {
        std::string option = std::string("--") + field.key + " N";
        synopsis += " [" + option + "]";
        if (option.size() < width) option.resize(width, ' ');
        lines += Filled(SettingSummary(field), indent + "    " + option + "  ",
                        indent + "    " + std::string(width + 2, ' '));
    }
    return synopsis + " [--settings DIR]\n" + indent +
           "    Without values prints the settings in force; with values writes them,\n" + indent +
           "    keeping those not given:\n" + lines;
}

// What apply reads and writes, from the formats' records: a format written under several
// variants is named by each of its extensions.
std::string FormatsText() {
    std::vector<std::string> reads, writes;
    for (const PictureFormat* format : kPictureFormats) {
        reads.push_back(format->readsAs);
        if (format->encode == nullptr) continue;
        bool variants = false;
        for (std::size_t i = 0; i < format->extensionCount; ++i)
            variants = variants || format->extensions[i].variant != 0;
        if (!variants) {
            writes.push_back(format->name);
            continue;
        }
        for (std::size_t i = 0; i < format->extensionCount; ++i) {
            std::string name = format->extensions[i].text;
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            writes.push_back(name);
        }
    }
    return Filled("Reads " + Listed(reads, "and") + "; writes " + Listed(writes, "or") +
                  " by the output's extension.");
}

}  // namespace

std::vector<OptionDescription> DescribeOptions() {
    std::vector<OptionDescription> options;
    for (const OptionEntry& entry : kOptions) {
        if (!entry.shown) continue;
        OptionDescription option;
        option.longName = entry.longName;
        option.shortName = entry.shortName;
        option.valueName = entry.valueName != nullptr ? entry.valueName : "";
        for (const CommandName& command : kCommands) {
            if (entry.commands & (1u << static_cast<int>(command.command))) {
                option.commands.push_back(command.name);
            }
        }
        options.push_back(option);
    }
    return options;
}

namespace {

// The command, from the first argument; false with the error when there is none or it is unknown.
// --help and --version stand for commands of their own there.
bool TakeCommand(int argc, char** argv, CommandLine* line, std::string* error) {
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
    for (const CommandName& entry : kCommands) {
        if (first == entry.name) {
            line->command = entry.command;
            return true;
        }
    }
    *error = "unknown command '" + first + "'";
    return false;
}

// The options and inputs after the command, worked through one at a time.
struct Arguments {
    int count;
    char** values;
    int at;  // the argument in hand
    bool optionsEnded;
};

// One option, with its value from the same argument or the next; false with the error.
bool TakeOptionArgument(Arguments* args, const std::string& argument, CommandLine* line,
                        std::string* error) {
    std::string value;
    bool hasInline = false;
    const OptionEntry* entry = FindOption(argument, &value, &hasInline);
    if (entry == nullptr) {
        *error = "unknown option " + argument;
        return false;
    }
    if ((entry->commands & (1u << static_cast<int>(line->command))) == 0) {
        *error = "--" + std::string(entry->longName) + " is not an option of " +
                 CommandText(line->command);
        return false;
    }
    if (entry->TakesValue() && !hasInline) {
        if (args->at + 1 >= args->count) {
            *error = argument + " needs a value";
            return false;
        }
        value = args->values[++args->at];
    } else if (!entry->TakesValue() && hasInline) {
        *error = "--" + std::string(entry->longName) + " takes no value";
        return false;
    }
    return TakeOption(*entry, value, line, error);
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
    *line = CommandLine();
    if (!TakeCommand(argc, argv, line, error)) return false;
    if (line->command == Command::kHelp || line->command == Command::kVersion) return true;
    line->arguments.assign(argv + 2, argv + argc);
    Arguments args = {argc, argv, 2, false};
    for (; args.at < argc; ++args.at) {
        std::string argument = argv[args.at];
        if (args.optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (line->command != Command::kApply) {
                *error = std::string(CommandText(line->command)) + " takes no argument '" +
                         argument + "'";
                return false;
            }
            line->inputs.push_back(argument);
        } else if (argument == "--") {
            args.optionsEnded = true;
        } else {
            if (!TakeOptionArgument(&args, argument, line, error)) return false;
            if (line->command == Command::kHelp) return true;
        }
    }
    return true;
}

const char* HelpText() {
    // Built once; the settings' words and bounds are their table's.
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
            "      its input's file name (with --format EXT's extension when given; png, with\n"
            "      a note, for a format only read).\n") +
        FormatsText() +
        "      Grey stays grey; alpha passes through where the format holds it; 16 bits\n"
        "      stay 16 where the format holds them; the colour profile, EXIF, XMP,\n"
        "      resolution and comments go along where it holds them.\n" +
        std::string(
            "      Pictures are turned upright by their EXIF orientation first.\n"
            "      An input of - is read from standard input; -o - writes standard output in\n"
            "      the format --format EXT names (required there). In a batch, - is written\n"
            "      as stdin.EXT (png without --format). Limits: --max-pixels, --max-memory.\n") +
        OptionLines(kOnApply, "      ", 11) + SettingsText("  ", 10) +
        "  options [--settings DIR] [--module PATH]\n"
        "      Opens the module's options dialog (Windows only).\n"
        "\n" +
        OptionLines(0, "  ", 14) +
        "  --help, --version\n"
        "\n"
        "Exit status: 0 when every file was done, 1 when a file failed, 2 for a usage error.\n";
    return text.c_str();
}
