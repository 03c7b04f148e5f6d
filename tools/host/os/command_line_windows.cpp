// command_line_windows.cpp: splitting a command line and quoting for it.
#include "host/os/command_line_windows.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

}  // namespace

// The command line split as CommandLineToArgvW and the C runtime split it, keeping for each
// argument whether any of it was quoted (which the split itself forgets). The program's name ends
// at the first blank, or at the closing quote, with no escapes; in the arguments after it, 2n
// backslashes before a quote give n and the quote opens or closes quoting, 2n + 1 give n and a
// literal quote, and "" inside quotes gives a literal quote.
std::vector<RawArgument> SplitCommandLine(const wchar_t* line) {
    std::vector<RawArgument> arguments;
    const wchar_t* at = line;
    RawArgument program;
    if (*at == L'"') {
        program.quoted = true;
        ++at;
        while (*at != 0 && *at != L'"')
            program.text += *at++;
        if (*at == L'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at))
            program.text += *at++;
    }
    arguments.push_back(program);
    for (;;) {
        while (IsBlank(*at))
            ++at;
        if (*at == 0) break;
        RawArgument argument;
        bool inQuotes = false;
        while (*at != 0 && (inQuotes || !IsBlank(*at))) {
            if (*at == L'\\') {
                std::size_t slashes = 0;
                while (*at == L'\\') {
                    ++slashes;
                    ++at;
                }
                if (*at == L'"') {
                    argument.text.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1) {
                        argument.text += L'"';
                        ++at;
                    }
                } else {
                    argument.text.append(slashes, L'\\');
                }
                continue;
            }
            if (*at == L'"') {
                argument.quoted = true;
                if (inQuotes && at[1] == L'"') {
                    argument.text += L'"';
                    at += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++at;
                continue;
            }
            argument.text += *at++;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a blank
// or a quote, with backslashes doubled only before a quote. A '*' or '?' is quoted too, so that
// the worker, which expands unquoted patterns, takes it as it is.
std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"*?") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"')
            out.append(slashes * 2 + 1, '\\');
        else
            out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}
