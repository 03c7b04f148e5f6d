// command_line_test.cpp: what button-host refuses before touching any file, and the commands that
// only print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    const char* message;            // a part of the error the user must see
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> InFolder(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        std::string text = arg;
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            text.replace(at, 1, folder);
            at += folder.size();
        }
        out.push_back(text);
    }
    return out;
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithTwoNamesTheProblemAndTouchesNothing) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(8, 6, 3), FileKind::kPpm);
    WritePicture(temp.path() + "b.ppm", MakePicture(8, 6, 3), FileKind::kPpm);
    HostRun run;
    run.args = InFolder(GetParam().args, temp.path());
    run.env = {{"XDG_CONFIG_HOME", temp.path() + "config"}};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 2) << Describe(run, result);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << Describe(run, result);
    EXPECT_EQ(result.out, "") << Describe(run, result);
    std::vector<std::string> left;
    for (auto& entry : std::filesystem::directory_iterator(temp.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"b.ppm", "in.ppm"})) << Describe(run, result);
}

const std::string kLongFolder = std::string(245, 'f');  // 246 bytes with its separator

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrorTest,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command"},
        UsageCase{"UnknownCommand", {"bevel", "@in.ppm"}, "unknown command 'bevel'"},
        UsageCase{"UnknownOption",
                  {"apply", "@in.ppm", "-o", "@out.png", "--colour"},
                  "unknown option --colour"},
        UsageCase{"OptionOfAnotherCommand",
                  {"title", "--width", "3"},
                  "--width is not an option of title"},
        UsageCase{"OptionWithoutValue", {"apply", "@in.ppm", "-o"}, "-o needs a value"},
        UsageCase{"NoInput", {"apply", "-o", "@out.png"}, "at least one input"},
        UsageCase{"NoOutput", {"apply", "@in.ppm"}, "needs -o OUTPUT"},
        UsageCase{"OutputForSeveralInputs",
                  {"apply", "@in.ppm", "@b.ppm", "-o", "@out.png"},
                  "-o takes one input"},
        UsageCase{
            "OutputAndOutDir", {"apply", "@in.ppm", "-o", "@o.png", "--out-dir", "@d"}, "not both"},
        UsageCase{"UnknownOutputExtension",
                  {"apply", "@in.ppm", "-o", "@out.xcf"},
                  "unknown extension (known: .png, .jpg"},
        UsageCase{"NoOutputExtension", {"apply", "@in.ppm", "-o", "@out"}, "unknown extension"},
        UsageCase{"TwoInputsOneOutput",
                  {"apply", "@in.ppm", "@in.ppm", "--out-dir", "@d"},
                  "would both be written to"},
        UsageCase{"QualityOutOfBounds",
                  {"apply", "@in.ppm", "-o", "@o.jpg", "--quality", "0"},
                  "--quality 0 is out of bounds (1 to 100)"},
        UsageCase{
            "WidthTooSmall", {"settings", "--width", "0"}, "--width 0 is out of bounds (1 to 100)"},
        UsageCase{"HeightTooLarge",
                  {"settings", "--height=101"},
                  "--height 101 is out of bounds (1 to 100)"},
        UsageCase{
            "ToneNegative", {"settings", "--tone", "-1"}, "--tone -1 is out of bounds (0 to 100)"},
        UsageCase{
            "BlurTooLarge", {"settings", "--blur", "11"}, "--blur 11 is out of bounds (0 to 10)"},
        UsageCase{"ValueNotANumber", {"settings", "--blur", "2x"}, "takes a whole number"},
        UsageCase{"ValueBeyondAnyInteger",
                  {"settings", "--width", "99999999999999999999"},
                  "--width 99999999999999999999 is out of bounds (1 to 100)"},
        UsageCase{"NoJobs",
                  {"apply", "a.png", "-o", "b.png", "-j", "0"},
                  "--jobs 0 is out of bounds (1 to 256); leave -j out for one per processor"},
        UsageCase{"SettingsFolderTooLong",
                  {"apply", "@in.ppm", "-o", "@out.png", "--settings", "@" + kLongFolder},
                  "the module takes at most 245"},
        UsageCase{"SettingsFolderTooLongForSettings",
                  {"settings", "--tone", "5", "--settings", "@" + kLongFolder},
                  "the module takes at most 245"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(HelpTest, ListsEveryCommandAndExitsWithZero) {
    HostResult result = RunHost({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* command : {"title", "apply INPUT", "settings", "options", "--out-dir",
                                "--force", "--quality", "Exit status"}) {
        EXPECT_NE(result.out.find(command), std::string::npos) << command << "\n" << result.out;
    }
}

TEST(HelpTest, VersionNamesTheProgram) {
    HostResult result = RunHost({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("button-host 1.", 0), 0u) << result.out;
}

TEST(TitleTest, PrintsTheTitleOfTheModuleBesideTheProgram) {
    HostResult result = RunHost({"title"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Button\n");
}

TEST(TitleTest, LoadsTheModuleGivenWithModule) {
    HostResult result = RunHost({"title", "--module", BinFolder() + "fake_filter.so"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Fake filter\n");
}

TEST(TitleTest, TakesABareModuleNameFromTheWorkingFolder) {
    HostRun run;
    run.args = {"title", "--module", "fake_filter.so"};
    run.folder = BinFolder();
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    EXPECT_EQ(result.out, "Fake filter\n");
}

TEST(TitleTest, AMissingOrForeignModuleFailsWithOneNamingIt) {
    TempFolder temp;
    std::string notAModule = temp.path() + "notes.so";
    WriteFileBytes(notAModule, {'n', 'o'});
    for (const std::string& path :
         {temp.path() + "absent.so", notAModule, BinFolder() + "libbuttonplatform.so"}) {
        HostResult result = RunHost({"title", "--module", path});
        EXPECT_EQ(result.exitCode, 1) << path;
        EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// A host with no module beside it or in ../lib/button/ names both places it looked.
TEST(TitleTest, NoModuleFoundNamesEveryPlaceLookedAt) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() + "bin");
    std::filesystem::copy_file(BinFolder() + "button-host", temp.path() + "bin/button-host");
    HostRun run;
    run.program = temp.path() + "bin/button-host";
    run.args = {"title"};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(
        result.err.find("(looked for it at " + temp.path() + "bin/button.so, then " + temp.path() +
                        "bin/../lib/button/button.so; --module PATH names "
                        "another)"),
        std::string::npos)
        << result.err;
}

TEST(OptionsTest, NativelySaysTheDialogNeedsWindowsAndPointsToSettings) {
    TempFolder temp;
    HostResult result = RunHost({"options", "--settings", temp.path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("needs Windows"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("button-host settings"), std::string::npos) << result.err;
}

}  // namespace
