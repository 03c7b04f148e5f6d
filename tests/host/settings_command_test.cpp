// settings_command_test.cpp: the settings command reads and writes the 16-byte file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host_process.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

// With no values the command only shows the settings; with values it changes the file and then
// shows the result. The exit code is left to the caller.
HostResult Settings(const std::string& folder, std::vector<std::string> values = {}) {
    std::vector<std::string> args = {"settings", "--settings", folder};
    args.insert(args.end(), values.begin(), values.end());
    return RunHost(args);
}

// Builds the whole expected output, to be compared exactly. The folder must be passed with its
// closing slash, as the host prints it, and the note follows it directly, so a note that is not
// empty starts with its own space.
std::string Listing(const std::string& folder, const char* note, int w, int h, int t, int b) {
    return "folder " + folder + note + "\nwidth " + std::to_string(w) + "\nheight " +
           std::to_string(h) + "\ntone " + std::to_string(t) + "\nblur " + std::to_string(b) + "\n";
}

TEST(SettingsCommandTest, WithoutAFileShowsTheDefaultsAndWritesNothing) {
    TempFolder temp;
    HostResult result = Settings(temp.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The defaults are width 12, height 12, tone 50 and blur 1; the cases below count on the same
    // four numbers.
    EXPECT_EQ(result.out, Listing(temp.path(), " (no settings file: defaults)", 12, 12, 50, 1));
    EXPECT_FALSE(FileExists(temp.path() + "tavrel.dat"));
}

// Two changes in a row: the first has no file to start from and takes the defaults for the rest,
// the second must start from what the first one stored.
TEST(SettingsCommandTest, WritesSixteenLittleEndianBytesKeepingValuesNotGiven) {
    TempFolder temp;
    std::string folder = temp.path() + "new/deeper";  // created, without its separator
    // Uses both ways of giving a value, as a separate argument and after an equals sign.
    HostResult first = Settings(folder, {"--width", "100", "--blur=0"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    // The record is four 4-byte integers, lowest byte first, in the order width, height, tone,
    // blur. Width 100 and blur 0 were given; height 12 and tone 50 are defaults.
    EXPECT_EQ(ReadFileBytes(folder + "/tavrel.dat"),
              (Bytes{100, 0, 0, 0, 12, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first.out, Listing(folder + "/", "", 100, 12, 50, 0));

    // Tone 0 must count as a given value and not as one left out. Width 100 and blur 0 come from
    // the file the first run wrote.
    HostResult second = Settings(folder, {"--tone", "0", "--height", "1"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(ReadFileBytes(folder + "/tavrel.dat"),
              (Bytes{100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Settings(folder).out, Listing(folder + "/", "", 100, 1, 0, 0));
    // The first entry the folder lists must be the settings file; a helper file left behind and
    // listed ahead of it would fail this.
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "tavrel.dat");
}

// Showing reads the bytes without correcting them, unlike a change, which takes a short file as
// missing.
TEST(SettingsCommandTest, ShowsStoredValuesAsTheModuleWouldTakeThem) {
    TempFolder temp;
    struct Case {
        Bytes file;
        int w, h, t, b;
    };
    // Out of the dialog's bounds and negative values are taken as stored; a short file fills
    // only its first bytes of a fresh record, the rest being zero.
    for (const Case& c :
         {Case{{0, 0, 0, 0, 7, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0xF4, 1, 0, 0, 9}, 0, 7, -5, 500},
          Case{{20, 0, 0, 0, 0x2C, 1}, 20, 300, 0, 0}, Case{{}, 0, 0, 0, 0}}) {
        WriteFileBytes(temp.path() + "tavrel.dat", c.file);
        EXPECT_EQ(Settings(temp.path()).out, Listing(temp.path(), "", c.w, c.h, c.t, c.b));
    }
}

// Width 0 and blur 500 are outside the dialog's bounds but were not given on the command line, so
// they must survive the change. The three bytes past the record are dropped: 19 bytes go in and 16
// come out.
TEST(SettingsCommandTest, ChangingOneValueKeepsStoredValuesOutsideTheBounds) {
    TempFolder temp;
    WriteFileBytes(temp.path() + "tavrel.dat",
                   {0, 0, 0, 0, 7, 0, 0, 0, 50, 0, 0, 0, 0xF4, 1, 0, 0, 1, 2, 3});
    HostResult result = Settings(temp.path(), {"--tone", "9"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(temp.path() + "tavrel.dat"),
              (Bytes{0, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0xF4, 1, 0, 0}));
}

// Tone 5 would be accepted alone, but width 101 is above the limit of 100. One bad value refuses
// the whole change, so the tone must not reach the file either.
TEST(SettingsCommandTest, AValueOutOfBoundsLeavesTheFileAsItWas) {
    TempFolder temp;
    Bytes stored = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    WriteFileBytes(temp.path() + "tavrel.dat", stored);
    HostResult result = Settings(temp.path(), {"--tone", "5", "--width", "101"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(ReadFileBytes(temp.path() + "tavrel.dat"), stored);
}

// A file the options dialog could not have written is named in one warning by both commands;
// apply still runs with it, as the module would, unless --strict-settings refuses it.
TEST(SettingsCommandTest, AFileTheDialogWouldNeverWriteIsWarnedAbout) {
    struct Case {
        const char* name;
        Bytes file;
        const char* warning;  // "" for none
    };
    // The numbers in the warnings are the stored bytes read lowest first: 'a', 'b', 'c' are 0x61,
    // 0x62, 0x63, and 0x636261 is 6513249. F5 3C 9B BC is 0xBC9B3CF5, which as a signed 32-bit
    // number is -1130677003. Values within bounds are not named, such as the zero tone and blur of
    // ThreeBytes.
    const Case cases[] = {
        {"ThreeBytes",
         {'a', 'b', 'c'},
         "3 bytes long, not 16; width 6513249 (the options dialog "
         "keeps 1 to 100); height 0 (the options dialog keeps 1 to "
         "100); the module takes these as they are\n"},
        {"SeventeenBytes",
         {12, 0, 0, 0, 12, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 7},
         "17 bytes long, not 16; the module"},
        {"OutOfBounds",
         {1, 0, 0, 0, 100, 0, 0, 0, 0x65, 0, 0, 0, 0xF5, 0x3C, 0x9B, 0xBC},
         "tone 101 (the options dialog keeps 0 to 100); blur -1130677003 (the options dialog "
         "keeps 0 to 10); the module"},
        {"AtTheBounds", {1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the checks on out.pgm and strict.pgm cannot see a file
        // from the case before.
        TempFolder temp;
        std::string file = temp.path() + "tavrel.dat";
        WriteFileBytes(file, c.file);
        // *c.warning is the text's first character, which is zero for "", so it serves as the test
        // for whether a warning is expected.
        std::string expected = *c.warning ? "button-host: warning: " + file + ": " + c.warning : "";
        HostResult shown = Settings(temp.path());
        EXPECT_EQ(shown.exitCode, 0) << c.name;
        // Only the start is compared, as some texts in the table stop partway through the
        // sentence. For an empty expectation this comparison is always true, which is why the next
        // check asks for no error output at all.
        EXPECT_EQ(shown.err.substr(0, expected.size()), expected) << c.name;
        if (expected.empty()) {
            EXPECT_EQ(shown.err, "") << c.name;
        }
        // Counting line ends holds the host to a single line, even when the length and several
        // values are wrong together.
        EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), *c.warning ? 1 : 0)
            << c.name << shown.err;

        std::string in = temp.path() + "in.pgm";
        // A complete grey picture of 2 by 2: after the header's line end, the four dots are its
        // four one-byte samples.
        std::string pgm = "P5 2 2 255\n....";
        WriteFileBytes(in, Bytes(pgm.begin(), pgm.end()));
        // The output path has to stay at index 3, because the strict run below replaces it there.
        std::vector<std::string> apply = {
            "apply",      in,          "-o",       temp.path() + "out.pgm",
            "--settings", temp.path(), "--module", BinFolder() + "fake_filter.so"};
        HostResult applied = RunHost(apply);
        EXPECT_EQ(applied.exitCode, 0) << c.name << applied.err;
        EXPECT_EQ(applied.err.substr(0, expected.size()), expected) << c.name;
        EXPECT_TRUE(FileExists(temp.path() + "out.pgm")) << c.name;

        // The same command with another output name, so that the out.pgm just written cannot be
        // mistaken for the strict run's result.
        apply[3] = temp.path() + "strict.pgm";
        apply.push_back("--strict-settings");
        HostResult strict = RunHost(apply);
        // AtTheBounds must pass under --strict-settings too: the option refuses only the files
        // that are warned about.
        EXPECT_EQ(strict.exitCode, *c.warning ? 2 : 0) << c.name << strict.err;
        EXPECT_EQ(strict.err.find("refused (--strict-settings)") != std::string::npos,
                  *c.warning != 0)
            << c.name << strict.err;
        EXPECT_EQ(FileExists(temp.path() + "strict.pgm"), !*c.warning) << c.name;
        // After a show and two applies the file still holds its original bytes; none of these
        // commands may repair it.
        EXPECT_EQ(ReadFileBytes(file), c.file) << c.name;
    }
}

// Three changes of different values started at once, many times over: each round ends with all
// three in the file (without a lock about half the rounds lost one).
TEST(SettingsCommandTest, ChangesMadeAtTheSameTimeAllLand) {
    TempFolder temp;
    const Bytes start = {12, 0, 0, 0, 12, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0};
    // Width 30, tone 90 and blur 5 are the three changes; height 12 stays from the start. If two
    // runs read the file before either wrote it, the later write would bring back an old value,
    // for example width 12.
    const Bytes all = {30, 0, 0, 0, 12, 0, 0, 0, 90, 0, 0, 0, 5, 0, 0, 0};
    int lost = 0;
    for (int round = 0; round < 40; ++round) {
        WriteFileBytes(temp.path() + "tavrel.dat", start);
        std::vector<int> pids;
        for (std::vector<std::string> change :
             {std::vector<std::string>{"--width", "30"}, std::vector<std::string>{"--tone", "90"},
              std::vector<std::string>{"--blur", "5"}}) {
            HostRun run;
            run.args = {"settings", "--settings", temp.path()};
            run.args.insert(run.args.end(), change.begin(), change.end());
            // StartHost hands back the process id without waiting for the end, so the three runs
            // can overlap.
            pids.push_back(StartHost(run));
        }
        // All three must have ended before the file is read, or a change still under way would be
        // counted as lost.
        for (int pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
        }
        // Lost rounds are counted and reported once at the end, so a failure shows how often it
        // happens.
        if (ReadFileBytes(temp.path() + "tavrel.dat") != all) ++lost;
    }
    EXPECT_EQ(lost, 0);
}

// A change over a short file: the file is taken as missing, so the values not given are the
// defaults (not the zeros a short file would leave), and the warning says so.
TEST(SettingsCommandTest, AChangeOverAShortFileTakesTheDefaultsForTheRest) {
    // The five bytes hold width 40 and the start of height 30. A show would print 40, 30, 0, 0,
    // but after a change the file must hold 12, 12, 33, 1: even the complete width is not kept.
    for (const Bytes& file : {Bytes{}, Bytes{40, 0, 0, 0, 30}}) {
        TempFolder temp;
        WriteFileBytes(temp.path() + "tavrel.dat", file);
        HostResult result = Settings(temp.path(), {"--tone", "33"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFileBytes(temp.path() + "tavrel.dat"),
                  (Bytes{12, 0, 0, 0, 12, 0, 0, 0, 33, 0, 0, 0, 1, 0, 0, 0}));
        // The length in the message is the real one, so it reads 0 bytes for the empty file and 5
        // for the other.
        EXPECT_NE(result.err.find("tavrel.dat: " + std::to_string(file.size()) +
                                  " bytes long, not 16: taken as no file; the values not given "
                                  "are the defaults"),
                  std::string::npos)
            << result.err;
    }
}

// Something at the settings file's place that cannot be read is an error for every command,
// naming what is wrong, and never the defaults; nothing is written.
TEST(SettingsCommandTest, AnUnreadableFileOrFolderIsAnErrorNeverTheDefaults) {
    struct Case {
        const char* name;
        const char* message;  // after the path below the test's folder
    };
    // Each name selects the setup in the loop below, so a new entry needs its own branch there.
    std::vector<Case> cases = {{"folder_is_a_file", "set: is a file, not a folder"},
                               {"file_is_a_folder", "set/tavrel.dat: is a folder, not a file"},
                               {"file_is_a_fifo", "set/tavrel.dat: is not a regular file"}};
    // Permissions do not hold root back.
    if (geteuid() != 0) {
        // With mode 0 the file can be found but not opened, so the message must carry the system's
        // reason.
        cases.push_back({"unreadable_file", "set/tavrel.dat: cannot read: Permission denied"});
    }
    for (const Case& c : cases) {
        TempFolder temp;
        // The folder is passed with a closing slash, yet for folder_is_a_file the message is
        // expected to name the path without it.
        std::string folder = temp.path() + "set/", name = c.name;
        if (name == "folder_is_a_file") {
            WriteFileBytes(temp.path() + "set", {'x'});
        } else {
            std::filesystem::create_directory(folder);
            if (name == "file_is_a_folder")
                std::filesystem::create_directory(folder + "tavrel.dat");
            // Opening a fifo for reading normally waits until something opens it for writing, so a
            // host that opened it without looking at its type would hang here.
            if (name == "file_is_a_fifo") mkfifo((folder + "tavrel.dat").c_str(), 0600);
            if (name == "unreadable_file") {
                WriteFileBytes(folder + "tavrel.dat", {40, 0, 0, 0, 30, 0, 0, 0, 9, 0, 0, 0});
                chmod((folder + "tavrel.dat").c_str(), 0);
            }
        }
        std::string in = temp.path() + "in.pgm", pgm = "P5 2 2 255\n....";
        WriteFileBytes(in, Bytes(pgm.begin(), pgm.end()));
        // Showing, changing and applying must all fail in the same way. The change matters most:
        // falling back to the defaults there could overwrite settings that are merely unreadable.
        for (std::vector<std::string> args :
             {std::vector<std::string>{"settings"},
              std::vector<std::string>{"settings", "--tone", "5"},
              std::vector<std::string>{"apply", in, "-o", temp.path() + "out.pgm", "--module",
                                       BinFolder() + "fake_filter.so"}}) {
            args.insert(args.end(), {"--settings", folder});
            HostResult result = RunHost(args);
            EXPECT_EQ(result.exitCode, 1) << c.name << " " << args[0] << result.err;
            EXPECT_NE(result.err.find(temp.path() + c.message), std::string::npos)
                << c.name << " " << args[0] << result.err;
            EXPECT_EQ(result.out, "") << c.name;
        }
        // Checked after all three commands: apply must give up before it writes a picture.
        EXPECT_FALSE(FileExists(temp.path() + "out.pgm")) << c.name;
        if (name == "unreadable_file") chmod((folder + "tavrel.dat").c_str(), 0600);
    }
}

// A settings folder that is a link to nowhere cannot be made; the message says so instead of an
// errno of a later call.
TEST(SettingsCommandTest, AFolderThatIsADanglingLinkSaysSo) {
    // The target "gone" is never created, which leaves the link dangling. The host must report the
    // link by its own path.
    TempFolder temp;
    std::filesystem::create_symlink(temp.path() + "gone", temp.path() + "link");
    HostResult result = Settings(temp.path() + "link", {"--tone", "5"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(temp.path() + "link: is a symbolic link to something that does not "
                                            "exist"),
              std::string::npos)
        << result.err;
    // The host must not make the missing folder through the link either.
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "gone"));
}

// "plain" is a regular file, so no folder can be created below it. The check asks only that the
// message contains that path, leaving the wording open.
TEST(SettingsCommandTest, AFolderThatCannotBeMadeFailsNamingIt) {
    TempFolder temp;
    WriteFileBytes(temp.path() + "plain", {'x'});
    HostResult result = Settings(temp.path() + "plain/sub", {"--tone", "5"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(temp.path() + "plain"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// The longest folder this case tries. With the 10 characters of tavrel.dat after the 245 bytes,
// the file's full path is 255 bytes long.
TEST(SettingsCommandTest, AFolderOfExactly245BytesIsTaken) {
    TempFolder temp;
    std::string folder = temp.path();
    // Pads the last part of the path, so the result is a folder that does not exist yet and that
    // the host has to create. If the temporary path were already longer than 244 bytes, the
    // assertion below would stop the test.
    while (folder.size() < 244)
        folder += 'd';
    ASSERT_EQ(folder.size(), 244u);  // 245 with the separator the host adds
    HostResult result = Settings(folder, {"--blur", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(folder + "/tavrel.dat").size(), 16u);
}

// One set of environment variables and the folder it must lead to. In env a third member of true
// leaves the variable unset, which differs from setting it to an empty value.
struct FolderCase {
    const char* name;
    std::vector<EnvSetting> env;  // "@" in a value stands for the test's folder
    std::string expected;         // below the test's folder
};

// GoogleTest finds this overload through the namespace of FolderCase, so it must stay in the same
// one. It makes reports show the case's name instead of the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsFolderTest : public testing::TestWithParam<FolderCase> {};

// Without --settings the folder comes from XDG_CONFIG_HOME or else HOME. The real path of the
// temporary folder is known only at run time, so the "@" in the table is replaced here.
TEST_P(SettingsFolderTest, ChosenFromTheEnvironmentWithoutSettings) {
    TempFolder temp;
    HostRun run;
    run.args = {"settings"};
    // Taken by value, because the parameter is const and the setting is changed below.
    for (EnvSetting setting : GetParam().env) {
        // The test for an empty value comes first, since unset variables carry "" and have no
        // first character to compare.
        if (!setting.value.empty() && setting.value[0] == '@') {
            setting.value = temp.path() + setting.value.substr(1);
        }
        run.env.push_back(setting);
    }
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 0) << Describe(run, result);
    // The space at the end makes sure that the folder's name stops there; what follows it is the
    // note that no settings file exists.
    std::string line = "folder " + temp.path() + GetParam().expected + " ";
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the line.
    EXPECT_EQ(result.out.rfind(line, 0), 0u) << Describe(run, result);
}

// An absolute XDG_CONFIG_HOME wins over HOME and gets button/ added; when it is unset or relative,
// .config/button/ below HOME is used. With HOME set to "@home" the folder is home/.config/button/
// in the test's folder.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFolderTest,
    testing::Values(FolderCase{"XdgConfigHome",
                               {{"XDG_CONFIG_HOME", "@xdg"}, {"HOME", "@home"}},
                               "xdg/button/"},
                    FolderCase{"HomeWhenXdgIsUnset",
                               {{"XDG_CONFIG_HOME", "", true}, {"HOME", "@home"}},
                               "home/.config/button/"},
                    FolderCase{"HomeWhenXdgIsRelative",
                               {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "@home"}},
                               "home/.config/button/"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// With both variables unset there is no place to look, and the host must ask for --settings with
// exit 2 instead of falling back to some other folder.
TEST(SettingsFolderTest, NoFolderAtAllIsAUsageError) {
    HostRun run;
    run.args = {"settings"};
    run.env = {{"XDG_CONFIG_HOME", "", true}, {"HOME", "", true}};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 2) << Describe(run, result);
    EXPECT_NE(result.err.find("pass --settings DIR"), std::string::npos) << result.err;
}

}  // namespace
