// parallel_batch_test.cpp: -j N, files bevelled by worker processes: the same outputs as one after
// the other, messages in input order whatever finishes first, and an interrupt that leaves no
// temporary file and no worker behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The first file is the slowest by far and its message (a note that comes after its write) is
// the last to be ready; the broken and missing files fail at once in other workers.
TEST(ParallelBatchTest, OutputsAsOneAtATimeAndMessagesInInputOrder) {
    TempFolder temp;
    std::string in = temp.path() + "in/";
    fs::create_directory(in);
    WriteNetpbm(in + "slow.ppm", MakePicture(1500, 1200, 4));  // a PAM with alpha, named .ppm
    WriteFileBytes(in + "broken.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    Picture small = MakePicture(30, 20, 3);
    for (const char* name : {"a.png", "b.png", "c.png"})
        WritePicture(in + name, small, FileKind::kPng);
    std::vector<std::string> inputs = {in + "slow.ppm", in + "a.png",    in + "broken.png",
                                       in + "b.png",    in + "gone.tga", in + "c.png"};
    std::map<std::string, std::vector<unsigned char>> sequential;
    std::string expectedErr;
    for (const char* jobs : {"1", "3"}) {
        std::string out = temp.path() + "out-" + jobs;
        HostRun run;
        run.args = {"apply", "-j", jobs, "--out-dir", out, "--settings", temp.path()};
        run.args.insert(run.args.end(), inputs.begin(), inputs.end());
        HostResult result = RunHost(run);
        EXPECT_EQ(result.exitCode, 1) << Describe(run, result);
        EXPECT_EQ(Names(out), (std::vector<std::string>{"a.png", "b.png", "c.png", "slow.ppm"}))
            << jobs;
        std::vector<std::string> lines = Lines(result.err);
        ASSERT_EQ(lines.size(), 4u) << result.err;
        EXPECT_NE(lines[0].find("slow.ppm has no alpha channel"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("broken.png: "), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find("gone.tga: cannot open"), std::string::npos) << lines[2];
        EXPECT_NE(lines[3].find("2 of 6 files failed"), std::string::npos) << lines[3];
        if (sequential.empty()) {
            expectedErr = result.err;
            expectedErr.replace(expectedErr.find("out-1"), 5, "out-3");
            for (const std::string& name : Names(out))
                sequential[name] = ReadFileBytes(out + "/" + name);
        } else {
            EXPECT_EQ(result.err, expectedErr);
            for (const auto& [name, bytes] : sequential)
                EXPECT_TRUE(ReadFileBytes(out + "/" + name) == bytes) << name;
        }
    }
}

// An interrupt to the parent alone (as kill sends it, not a terminal's Ctrl-C, which reaches the
// whole group) stops the workers, and each removes the output it was writing.
TEST(ParallelBatchTest, AnInterruptStopsTheWorkersAndLeavesNoTemporaryFile) {
    TempFolder temp;
    std::string in = temp.path() + "in/";
    fs::create_directory(in);
    WritePicture(in + "0.png", MakePicture(1800, 1600, 3), FileKind::kPng);
    HostRun run;
    run.args = {"apply", "-j", "3", "--out-dir", temp.path() + "out", "--settings", temp.path()};
    for (int i = 0; i < 9; ++i) {
        if (i > 0) fs::copy_file(in + "0.png", in + std::to_string(i) + ".png");
        run.args.push_back(in + std::to_string(i) + ".png");
    }
    pid_t pid = StartHost(run);
    ASSERT_GT(pid, 0);
    // Wait until the workers are writing: a temporary output appears.
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!fs::exists(temp.path() + "out")) continue;
        for (const std::string& name : Names(temp.path() + "out"))
            writing = writing || name.find(".tmp") != std::string::npos;
    }
    ASSERT_TRUE(writing) << "no worker started writing";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // The parent waited for its workers: nothing is left writing or half written.
    std::vector<std::string> left = Names(temp.path() + "out");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Names(temp.path() + "out"), left);
    EXPECT_LT(left.size(), 9u);
    for (const std::string& name : left) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        Picture picture;
        EXPECT_TRUE(ReadPicture(temp.path() + "out/" + name, &picture)) << name;
    }
}

}  // namespace
