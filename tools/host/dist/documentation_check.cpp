// documentation_check.cpp: fails when the manual page or the bash completion disagree with the
// command line's own option table, with the settings' table or with the list of picture formats,
// since both are written by hand and have fallen behind the tables before.
//
// Usage: documentation_check MANUAL_PAGE COMPLETION (the --help text is the program's own). Prints
// each disagreement; exits 1 if any.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "hostkit/setting_fields.h"
#include "pictures/output_format.h"
#include "pictures/picture_format.h"

namespace {

int failures = 0;

void Fail(const std::string& what) {
    std::cerr << "documentation_check: " << what << "\n";
    ++failures;
}

bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// "--out-dir" as roff writes it: "\-\-out\-dir".
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// The option's spellings a user types: "--jobs" and "-j".
std::vector<std::string> Spellings(const OptionDescription& option) {
    std::vector<std::string> names = {"--" + option.longName};
    if (option.shortName != 0) names.push_back(std::string("-") + option.shortName);
    return names;
}

// The text between ".SH NAME" and the next ".SH".
std::string Section(const std::string& page, const std::string& name) {
    std::size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos) return "";
    std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every option has an entry of its own in OPTIONS (a line of .B, .BI or .BR naming one of its
// spellings, with its value's name), the formats written are the table's extensions, and the
// formats read are every format's name.
void CheckManualPage(const std::string& page) {
    std::string options = Section(page, "OPTIONS");
    if (options.empty()) Fail("the manual page has no OPTIONS section");
    std::istringstream lines(options);
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) == 0 || line.rfind(".BI ", 0) == 0 || line.rfind(".BR ", 0) == 0) {
            entries.push_back(line + " ");
        }
    }
    for (const OptionDescription& option : DescribeOptions()) {
        bool found = false;
        for (const std::string& entry : entries) {
            for (const std::string& spelling : Spellings(option)) {
                bool named = entry.find(" " + Roff(spelling) + " ") != std::string::npos ||
                             entry.find(" " + Roff(spelling) + "\"") != std::string::npos ||
                             entry.find("\"" + Roff(spelling) + " ") != std::string::npos ||
                             entry.find(", " + Roff(spelling)) != std::string::npos;
                bool valued = option.valueName.empty() ||
                              entry.find("\" " + option.valueName + "\"") != std::string::npos;
                found = found || (named && valued);
            }
        }
        if (!found) {
            Fail("the manual page's OPTIONS have no entry for --" + option.longName +
                 (option.valueName.empty() ? "" : " " + option.valueName));
        }
    }
    std::string written = "(" + std::string(OutputExtensionList()) + ")";
    if (page.find(written) == std::string::npos) {
        Fail("the manual page does not list the extensions written as " + written);
    }
    std::string description = Section(page, "DESCRIPTION");
    for (const PictureFormat* format : kPictureFormats) {
        if (description.find(format->name) == std::string::npos) {
            Fail(std::string("the manual page's DESCRIPTION does not name ") + format->name);
        }
    }
}

// The text of the OPTIONS entry whose tag line is tag, as a reader sees it: the lines up to the
// next request joined by spaces, roff's escaped hyphens plain. "" when there is no such entry.
std::string EntryText(const std::string& options, const std::string& tag) {
    std::istringstream lines(options);
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inside) {
            inside = line == tag;
            continue;
        }
        if (line.rfind(".", 0) == 0) break;
        text += (text.empty() ? "" : " ") + line;
    }
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// Each setting's entry says what --help says of it, the settings' table's summary, word for word.
void CheckSettingEntries(const std::string& page) {
    std::string options = Section(page, "OPTIONS");
    for (const SettingField& field : kSettingFields) {
        std::string tag = ".BI " + Roff("--" + std::string(field.key)) + " \" N\"";
        std::string text = EntryText(options, tag);
        if (text != SettingSummary(field)) {
            Fail("the manual page's entry " + tag + " says \"" + text + "\", not \"" +
                 SettingSummary(field) + "\"");
        }
    }
}

std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;)
        words.insert(word);
    return words;
}

std::string Joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += " " + word;
    return text;
}

// Each command's options are its options in the table, in every spelling; an option that takes
// a value is one after which no option is offered.
void CheckCompletion(const std::string& script) {
    std::map<std::string, std::set<std::string>> expected, found;
    std::set<std::string> valued;
    for (const OptionDescription& option : DescribeOptions()) {
        for (const std::string& command : option.commands) {
            for (const std::string& spelling : Spellings(option))
                expected[command].insert(spelling);
        }
        if (!option.valueName.empty()) {
            for (const std::string& spelling : Spellings(option))
                valued.insert(spelling);
        }
    }
    std::regex commandLine(R"re(^\s*([a-z]+)\) options="([^"]*)" ;;)re");
    std::regex previousLine(R"re(^\s*(-[-a-z|]+)\) )re");
    std::set<std::string> afterValue;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, commandLine)) {
            found[match[1]] = Words(match[2]);
        } else if (std::regex_search(line, match, previousLine)) {
            std::string names = match[1];
            std::size_t at = 0;
            while (at <= names.size()) {
                std::size_t bar = names.find('|', at);
                if (bar == std::string::npos) bar = names.size();
                afterValue.insert(names.substr(at, bar - at));
                at = bar + 1;
            }
        }
    }
    expected.erase("help");
    for (const auto& [command, options] : expected) {
        if (found[command] != options) {
            Fail("the completion offers" + Joined(found[command]) + " for " + command +
                 "; the table has" + Joined(options));
        }
    }
    if (afterValue != valued) {
        Fail("the completion treats" + Joined(afterValue) + " as taking values; the table has" +
             Joined(valued));
    }
}

// The help names every option in one of its spellings. Its option lines come from the table;
// the commands' synopses are typed.
void CheckHelp(const std::string& help) {
    for (const OptionDescription& option : DescribeOptions()) {
        bool named = false;
        for (const std::string& spelling : Spellings(option)) {
            for (std::size_t at = help.find(spelling); at != std::string::npos;
                 at = help.find(spelling, at + 1)) {
                char after = at + spelling.size() < help.size() ? help[at + spelling.size()] : ' ';
                named = named || !(std::isalnum(static_cast<unsigned char>(after)) || after == '-');
            }
        }
        if (!named) Fail("--help does not name --" + option.longName);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: documentation_check MANUAL_PAGE COMPLETION\n";
        return 2;
    }
    std::string page, script;
    if (!ReadText(argv[1], &page) || !ReadText(argv[2], &script)) {
        std::cerr << "documentation_check: cannot read " << argv[1] << " or " << argv[2] << "\n";
        return 2;
    }
    CheckManualPage(page);
    CheckSettingEntries(page);
    CheckCompletion(script);
    CheckHelp(HelpText());
    return failures == 0 ? 0 : 1;
}
