// pipe_test.cpp: "-" for standard input and output: the same bytes as through files, and nothing
// on standard output for a picture that fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

// Copies the bytes by iterator, so zero bytes inside a picture do not cut the string short; the
// cases pass the result as standard input and compare it with captured standard output.
std::string Text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Uses the test's folder both as the settings folder and as run.folder, which is why the cases can
// name files relatively and read them back as folder + name. The exit code is left to the caller,
// since some cases expect a failure.
HostResult ApplyPiped(std::vector<std::string> args, const std::string& folder,
                      const std::string& input = "") {
    HostRun run;
    run.args = {"apply"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.end(), {"--settings", folder});
    run.folder = folder;
    run.input = input;
    return RunHost(run);
}

// For each format the run from file to file sets the expected bytes; the runs from file to pipe,
// pipe to pipe and pipe to file must then repeat them exactly.
TEST(PipeTest, EitherStreamGivesTheBytesOfTheFiles) {
    TempFolder temp;
    std::string folder = temp.path();
    WritePicture(folder + "in.png", MakePicture(37, 23, 4), FileKind::kPng);
    std::string input = Text(ReadFileBytes(folder + "in.png"));
    for (const char* ext : {"png", "jpg", "tif", "pam"}) {
        std::string file = std::string("file.") + ext;
        // Stops the test here on failure, because without this file there is nothing to compare
        // the piped runs with.
        ASSERT_EQ(ApplyPiped({"in.png", "-o", file}, folder).exitCode, 0) << ext;
        std::string expected = Text(ReadFileBytes(folder + file));
        struct Case {
            const char* name;
            std::vector<std::string> args;
            bool fromInput;
        };
        // The two cases also spell the format differently, "png" and ".png", so both spellings
        // must be taken.
        for (const Case& c :
             {Case{"file to pipe", {"in.png", "-o", "-", "--format", ext}, false},
              Case{"pipe to pipe", {"-", "-o", "-", "--format", std::string(".") + ext}, true}}) {
            HostResult result = ApplyPiped(c.args, folder, c.fromInput ? input : "");
            EXPECT_EQ(result.exitCode, 0) << c.name << " " << ext << result.err;
            // Compared inside EXPECT_TRUE, so a mismatch reports the case's name and not two whole
            // pictures.
            EXPECT_TRUE(result.out == expected) << c.name << " " << ext;
        }
        // Into a named file the format comes from the extension; adding --format here would be
        // refused, as FormatForAFile below expects.
        std::string piped = std::string("piped.") + ext;
        HostResult result = ApplyPiped({"-", "-o", piped}, folder, input);
        EXPECT_EQ(result.exitCode, 0) << ext << result.err;
        EXPECT_EQ(Text(ReadFileBytes(folder + piped)), expected) << ext;
    }
}

// One input comes from a file and one from the pipe; a second "-" in the same batch is refused,
// see InputTwice below.
TEST(PipeTest, ABatchMayReadStandardInputOnce) {
    TempFolder temp;
    std::string folder = temp.path();
    // The pictures differ in size and channels, so if the outputs were swapped LargestDifference
    // would return 256.
    Picture a = MakePicture(9, 8, 3), b = MakePicture(7, 5, 1);
    WritePicture(folder + "a.ppm", a, FileKind::kPpm);
    WritePicture(folder + "b.pgm", b, FileKind::kPgm);
    // --format names every output's format in a batch, the one from standard input's too.
    HostResult result = ApplyPiped({"a.ppm", "-", "--out-dir", "out", "--format", "pam", "--module",
                                    BinFolder() + "fake_filter.so"},
                                   folder, Text(ReadFileBytes(folder + "b.pgm")));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Picture written;
    ASSERT_TRUE(ReadPicture(folder + "out/a.pam", &written));
    EXPECT_EQ(LargestDifference(written, Inverted(a)), 0);
    // A picture from standard input has no file name to derive the output's from, so it is
    // expected under the name stdin.
    ASSERT_TRUE(ReadPicture(folder + "out/stdin.pam", &written));
    EXPECT_EQ(LargestDifference(written, Inverted(b)), 0);
}

// Exit 2 stands for a command line that is refused, exit 1 for a picture that could not be read or
// written. In both cases standard output must stay empty, so that a reader down the pipe gets no
// partial picture.
TEST(PipeTest, RefusedAndFailedPipesWriteNothing) {
    TempFolder temp;
    std::string folder = temp.path();
    WritePicture(folder + "in.ppm", MakePicture(6, 4, 3), FileKind::kPpm);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int exit;
        const char* message;
    };
    // In NotAPicture the message quotes the first two bytes of the input: "<" is 3c and "h" is 68.
    const Case cases[] = {
        {"NoFormat", {"in.ppm", "-o", "-"}, "", 2, "-o - needs --format EXT"},
        {"UnknownFormat", {"in.ppm", "-o", "-", "--format", "xcf"}, "", 2, "--format xcf: unknown"},
        {"FormatForAFile", {"in.ppm", "-o", "x.png", "--format", "png"}, "", 2, "--format names"},
        {"InputTwice", {"-", "-", "--out-dir", "d"}, "", 2, "can be read only once"},
        {"NotAPicture",
         {"-", "-o", "-", "--format", "png"},
         "<html>",
         1,
         "standard input: not a picture this program reads: starts with 3c 68"},
        {"EmptyInput", {"-", "-o", "-", "--format", "png"}, "", 1, "standard input: not a picture"},
        {"FormatCannotHoldIt",
         {"in.ppm", "-o", "-", "--format", "pgm"},
         "",
         1,
         "standard output: a colour picture cannot be written as PGM"},
    };
    for (const Case& c : cases) {
        HostResult result = ApplyPiped(c.args, folder, c.input);
        EXPECT_EQ(result.exitCode, c.exit) << c.name << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << result.err;
        EXPECT_EQ(result.out, "") << c.name;
    }
    // x.png is the output named in FormatForAFile and d the folder named in InputTwice; a refused
    // command must create neither.
    EXPECT_FALSE(std::filesystem::exists(folder + "x.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "d"));
}

}  // namespace
