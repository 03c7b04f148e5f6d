// windows_command_line_test.cpp: button-host's own split of the Windows command line, which it
// needs to know which arguments were quoted, against the system's CommandLineToArgvW; and the
// quoting its workers are started with, which the system's split must undo exactly.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/os/command_line_windows.h"
#include "hostkit/os/wide_windows.h"

namespace {

std::vector<std::wstring> SystemSplit(const std::wstring& line) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

std::vector<std::wstring> TextsOf(const std::vector<RawArgument>& raw) {
    std::vector<std::wstring> texts;
    for (const RawArgument& argument : raw)
        texts.push_back(argument.text);
    return texts;
}

TEST(WindowsCommandLine, SplitsAsTheSystemDoesAndTellsWhatWasQuoted) {
    struct Case {
        const wchar_t* line;
        std::vector<bool> quoted;  // for each argument after the program's name
    };
    const Case cases[] = {
        {L"prog a b", {false, false}},
        {L"\"C:\\Program Files\\prog.exe\" x", {false}},
        {L"prog \"two words\" c", {true, false}},
        {L"prog   spaced\ttabs  ", {false, false}},
        {L"prog a\\b\\\\c", {false}},     // backslashes before no quote stay
        {L"prog a\\\\\\\"b", {false}},    // 2n + 1 before a quote: n and a quote
        {L"prog a\\\\\"b c\"", {true}},   // 2n before a quote: n, and quoting
        {L"prog \"\" x", {true, false}},  // an empty argument
        {L"prog \"a\"\"b\"", {true}},     // "" inside quotes
        {L"prog *.jpg \"*.png\" pre\"fix*\"", {false, true, true}},
        {L"prog \"C:\\dir\\\\\" next", {true, false}},  // a folder's trailing backslash
        {L"prog \x5199\x771f *\x0401.png", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        std::vector<RawArgument> ours = SplitCommandLine(c.line);
        EXPECT_EQ(TextsOf(ours), SystemSplit(c.line));
        ASSERT_EQ(ours.size(), c.quoted.size() + 1);
        for (size_t i = 0; i < c.quoted.size(); ++i)
            EXPECT_EQ(ours[i + 1].quoted, c.quoted[i]) << "argument " << i + 1;
    }
}

TEST(WindowsCommandLine, QuotedArgumentsComeBackUnchangedAndUnexpanded) {
    const std::vector<std::string> arguments = {"plain",
                                                "two words",
                                                "",
                                                "tab\there",
                                                "quote\"inside",
                                                "\"quoted\"",
                                                "trailing\\",
                                                "trailing two\\\\",
                                                "C:\\Program Files\\",
                                                "back\\\\\"slash",
                                                "a\\b\\c",
                                                "*.jpg",
                                                "photo?.png",
                                                "写真 テスト.png",
                                                "🙂",
                                                "--settings=Ёлка 設定"};
    std::string line = "C:\\prog.exe";
    for (const std::string& argument : arguments)
        line += " " + QuotedArgument(argument);
    std::vector<std::wstring> system = SystemSplit(Widen(line));
    std::vector<RawArgument> ours = SplitCommandLine(Widen(line).c_str());
    ASSERT_EQ(system.size(), arguments.size() + 1) << line;
    ASSERT_EQ(ours.size(), arguments.size() + 1) << line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        SCOPED_TRACE(arguments[i]);
        EXPECT_EQ(Narrow(system[i + 1]), arguments[i]);
        EXPECT_EQ(Narrow(ours[i + 1].text), arguments[i]);
        // A worker expands what was not quoted: anything with a pattern character must be.
        if (arguments[i].find_first_of("*?") != std::string::npos) {
            EXPECT_TRUE(ours[i + 1].quoted);
        }
    }
}

}  // namespace
