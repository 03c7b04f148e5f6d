// output_guard_test.cpp: what the host will not write over. A file that appears at the output
// while the picture is being made stays (the fake module plants it between the host's first check
// and its rename); --force replaces regular files only; a closed standard output is an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::string FakeModule() {
    return BinFolder() + "fake_filter.so";
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const std::string& path) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The fake module's run of a picture `width` pixels wide creates path.
void Plant(const std::string& settings, int width, const std::string& path) {
    std::string text = std::to_string(width) + " " + path + "\n";
    WriteFileBytes(settings + "fake-plant.txt",
                   std::vector<unsigned char>(text.begin(), text.end()));
}

HostResult Apply(std::vector<std::string> args, const std::string& settings) {
    HostRun run;
    run.args = {"apply"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.end(), {"--settings", settings, "--module", FakeModule()});
    return RunHost(run);
}

// The output was missing at the check before the decode and is made by the module's run: without
// --force the final step leaves it as it is, says so and fails; with --force it is replaced.
TEST(OutputGuardTest, AnOutputThatAppearsMeanwhileIsKeptWithoutForce) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(6, 5, 3), FileKind::kPpm);
    std::string output = temp.path() + "out.png";
    Plant(temp.path(), 6, output);

    HostResult kept = Apply({temp.path() + "in.ppm", "-o", output}, temp.path());
    EXPECT_EQ(kept.exitCode, 1) << kept.err;
    EXPECT_NE(kept.err.find(output + ": appeared while the picture was being"), std::string::npos)
        << kept.err;
    EXPECT_EQ(Text(output), "planted");
    EXPECT_EQ(Names(temp.path()),
              (std::vector<std::string>{"fake-folder.txt", "fake-plant.txt", "in.ppm", "out.png"}));

    fs::remove(output);
    HostResult replaced = Apply({temp.path() + "in.ppm", "-o", output, "--force"}, temp.path());
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    Picture written;
    EXPECT_TRUE(ReadPicture(output, &written));
}

// Two batches into one folder: the second finds the first's files (here planted by the run of
// each of its pictures, so that they appear after every check) and writes none of them over; a
// batch's own outputs that nobody else made are written.
TEST(OutputGuardTest, ABatchNeverWritesOverFilesThatAppearInItsFolder) {
    TempFolder temp;
    std::string in = temp.path() + "in/", out = temp.path() + "out/";
    fs::create_directories(in);
    fs::create_directories(out);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        WritePicture(in + name, MakePicture(name[0] == 'c' ? 9 : 7, 4, 3), FileKind::kPng);
    Plant(temp.path(), 9, out + "c.png");
    for (const char* jobs : {"1", "2"}) {
        fs::remove_all(out);
        HostResult result = Apply(
            {"-j", jobs, "--out-dir", out, in + "a.png", in + "b.png", in + "c.png", in + "d.png"},
            temp.path());
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(out + "c.png: appeared while"), std::string::npos) << result.err;
        EXPECT_EQ(Text(out + "c.png"), "planted") << jobs;
        EXPECT_EQ(Names(out), (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png"}));
        Picture written;
        EXPECT_TRUE(ReadPicture(out + "d.png", &written)) << jobs;
    }
}

struct SpecialCase {
    const char* name;
    const char* message;  // after "OUTPUT: "
    bool regularLink;     // the one case --force writes through
};

void PrintTo(const SpecialCase& c, std::ostream* os) {
    *os << c.name;
}

class SpecialOutputTest : public testing::TestWithParam<SpecialCase> {};

// Each output is made by the test: only a link to a regular file is written, and only with
// --force; what is there stays otherwise.
TEST_P(SpecialOutputTest, OnlyRegularFilesAreReplaced) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(4, 4, 3), FileKind::kPpm);
    std::string name = GetParam().name;
    std::string output = temp.path() + name + ".png";
    if (name == "fifo") {
        ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    } else if (name == "loop") {
        fs::create_symlink("loop-b.png", output);
        fs::create_symlink("loop.png", temp.path() + "loop-b.png");
    } else if (name == "device") {
        fs::create_symlink("/dev/null", output);
    } else if (name == "folder") {
        fs::create_directory(output);
    } else if (name == "regular_link") {
        WriteFileBytes(temp.path() + "real.png", {'o', 'l', 'd'});
        fs::create_symlink("real.png", output);
    }
    std::vector<std::string> before = Names(temp.path());
    for (bool force : {false, true}) {
        std::vector<std::string> args = {temp.path() + "in.ppm", "-o", output};
        if (force) args.push_back("--force");
        HostResult result = Apply(args, temp.path());
        bool written = force && GetParam().regularLink;
        EXPECT_EQ(result.exitCode, written ? 0 : 1) << force << result.err;
        if (!written) {
            EXPECT_NE(result.err.find(output + ": " + GetParam().message), std::string::npos)
                << force << result.err;
        }
        std::vector<std::string> names = Names(temp.path());
        names.erase(std::remove(names.begin(), names.end(), "fake-folder.txt"), names.end());
        EXPECT_EQ(names, before) << force;
    }
    if (name == "fifo") {
        EXPECT_TRUE(fs::is_fifo(output));
    }
    if (name == "device") {
        EXPECT_TRUE(fs::is_character_file(output));
    }
    if (name == "regular_link") {
        EXPECT_TRUE(fs::is_symlink(output));
        Picture written;
        EXPECT_TRUE(ReadPicture(temp.path() + "real.png", &written));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SpecialOutputTest,
    testing::Values(SpecialCase{"fifo", "is a FIFO, not a regular file; not replaced", false},
                    SpecialCase{"device", "is a device, not a regular file; not replaced", false},
                    SpecialCase{"loop", "is a loop of symbolic links; not replaced", false},
                    SpecialCase{"folder", "is a folder; not replaced", false},
                    SpecialCase{"regular_link", "exists; pass --force to replace it", true}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// Standard output closed (">&-") or full (/dev/full): the picture and the settings listing both
// fail with exit 1 and say so once; nothing else takes descriptor 1 meanwhile.
TEST(OutputGuardTest, AClosedOrFullStandardOutputIsAnError) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(6, 5, 3), FileKind::kPpm);
    struct Case {
        const char* redirect;
        const char* message;
    };
    for (const Case& c : {Case{">&-", "standard output: cannot write: it is closed"},
                          Case{">/dev/full", "standard output: cannot write: No space left"}}) {
        for (std::vector<std::string> command :
             {std::vector<std::string>{"apply", temp.path() + "in.ppm", "-o", "-", "--format",
                                       "png", "--module", FakeModule()},
              std::vector<std::string>{"settings"}}) {
            HostRun run;
            run.program = "sh";
            run.args = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redirect,
                        BinFolder() + "button-host"};
            run.args.insert(run.args.end(), command.begin(), command.end());
            run.args.insert(run.args.end(), {"--settings", temp.path()});
            HostResult result = RunHost(run);
            EXPECT_EQ(result.exitCode, 1) << c.redirect << " " << command[0] << result.err;
            size_t at = result.err.find(c.message);
            EXPECT_NE(at, std::string::npos) << c.redirect << " " << command[0] << result.err;
            EXPECT_EQ(result.err.find(c.message, at + 1), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{"fake-folder.txt", "in.ppm"}));

    // Standard input closed reads as closed, not as a picture of no bytes.
    HostRun run;
    run.program = "sh";
    run.args = {"-c",
                "exec \"$0\" \"$@\" <&-",
                BinFolder() + "button-host",
                "apply",
                "-",
                "-o",
                temp.path() + "out.png",
                "--settings",
                temp.path(),
                "--module",
                FakeModule()};
    HostResult result = RunHost(run);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("standard input: cannot read: it is closed"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(temp.path() + "out.png"));
}

}  // namespace
