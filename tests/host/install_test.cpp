// install_test.cpp: cmake --install into a prefix of its own, and the installed copy run by name
// from PATH, away from the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

// Compares an installed copy of the host with the one in the build folder, so the expected results
// come from running the built host and not from stored data. One HostRun carries program, folder
// and environment through both installed runs, and only its arguments change. The man page and
// completion checks send shell output to files in the temporary folder and read them back. All of
// it depends on the install step, which therefore ends the test if it fails.
TEST(InstallTest, TheInstalledCopyRunsFromPathWithItsModule) {
    TempFolder temp;
    std::string prefix = temp.path() + "prefix";
    ASSERT_TRUE(Shell(std::string("'") + BUTTON_CMAKE_COMMAND + "' --install '" + BUTTON_BUILD_DIR +
                      "' --prefix '" + prefix + "' >/dev/null"));
    for (const char* file :
         {"bin/button-host", "lib/button/button.so", "lib/button/libbuttonplatform.so",
          "share/man/man1/button-host.1", "share/bash-completion/completions/button-host"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/" + file)) << file;
    }

    Picture picture = MakePicture(40, 30, 3);
    WritePicture(temp.path() + "in.ppm", picture, FileKind::kPpm);
    HostRun installed;
    installed.program = "button-host";
    installed.folder = temp.path();  // so that nothing is found in the build folder by chance
    installed.env = {{"PATH", prefix + "/bin:/usr/bin:/bin"}, {"LD_LIBRARY_PATH", "", true}};
    installed.args = {"title"};
    HostResult title = RunHost(installed);
    EXPECT_EQ(title.exitCode, 0) << Describe(installed, title);
    EXPECT_EQ(title.out, RunHost({"title"}).out);

    // The bare file names resolve against installed.folder. No --module is given, so the installed
    // host has to find its module itself.
    installed.args = {"apply", "in.ppm", "-o", "installed.ppm", "--settings", temp.path()};
    HostResult applied = RunHost(installed);
    ASSERT_EQ(applied.exitCode, 0) << Describe(installed, applied);
    HostResult built = RunHost({"apply", temp.path() + "in.ppm", "-o", temp.path() + "built.ppm",
                                "--settings", temp.path()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(ReadFileBytes(temp.path() + "installed.ppm"),
              ReadFileBytes(temp.path() + "built.ppm"));
    // Equal outputs alone would also pass if both hosts had copied the input unchanged.
    EXPECT_NE(ReadFileBytes(temp.path() + "installed.ppm"), ReadFileBytes(temp.path() + "in.ppm"));

    std::string page = temp.path() + "page.txt";
    ASSERT_TRUE(Shell("head -c 200 '" + prefix + "/share/man/man1/button-host.1' >'" + page + "'"));
    std::vector<unsigned char> bytes = ReadFileBytes(page);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(".TH BUTTON-HOST 1"), std::string::npos);

    // The completion offers the commands, then each command's own options.
    std::string words = temp.path() + "words.txt";
    // Bash takes the argument after the -c script as $0, here the completion file. COMP_CWORD is
    // the index of the word being completed: 1 is "ap", 2 is "--fo".
    ASSERT_TRUE(
        Shell("bash -c 'source \"$0\"; COMP_WORDS=(button-host ap); COMP_CWORD=1; "
              "_button_host; echo \"${COMPREPLY[*]}\"; COMP_WORDS=(button-host apply "
              "--fo); COMP_CWORD=2; _button_host; echo \"${COMPREPLY[*]}\"' '" +
              prefix + "/share/bash-completion/completions/button-host' >'" + words + "'"));
    bytes = ReadFileBytes(words);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "apply\n--format --force\n");
}

}  // namespace
