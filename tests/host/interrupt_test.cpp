// interrupt_test.cpp: every signal that ends the host leaves no temporary file and no half-written
// output, and a batch's workers end with their parent however it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasTemporary(const std::string& folder) {
    for (const std::string& name : Names(folder)) {
        if (name.find(".tmp") != std::string::npos) return true;
    }
    return false;
}

// Waits (up to 10 s) until a temporary output is being written in folder.
bool WaitForTemporary(const std::string& folder) {
    for (int i = 0; i < 2000; ++i) {
        if (HasTemporary(folder)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A process that is gone or a zombie no longer runs.
bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::vector<int> Children(int pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<int> children;
    int child;
    while (list >> child)
        children.push_back(child);
    return children;
}

// A picture whose PNG takes a while to encode, so that a signal finds the output being written:
// noise, which no filter or match shortens (a regular pattern compresses so fast that the output
// could be in place before the signal arrives).
void WriteSlowPicture(const std::string& path) {
    Picture picture = MakePicture(2400, 2000, 3);
    unsigned seed = 1;
    for (unsigned char& sample : picture.pixels) {
        seed = seed * 1103515245u + 12345u;
        sample = static_cast<unsigned char>(seed >> 24);
    }
    WritePicture(path, picture, FileKind::kPng);
}

class EndingSignalTest : public testing::TestWithParam<int> {};

// The signal arrives while the output's temporary file is being written: the host ends by that
// signal, and neither the temporary file nor an output is left.
TEST_P(EndingSignalTest, LeavesNoTemporaryFile) {
    TempFolder temp;
    WriteSlowPicture(temp.path() + "in.png");
    std::string out = temp.path() + "out/";
    fs::create_directory(out);
    HostRun run;
    run.args = {"apply",      temp.path() + "in.png",
                "-o",         out + "picture.png",
                "--settings", temp.path(),
                "--module",   BinFolder() + "fake_filter.so"};
    int pid = StartHost(run);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTemporary(out));
    ASSERT_EQ(kill(pid, GetParam()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_EQ(Names(out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The file size limit itself (ulimit -f), not a signal sent by hand: the write that passes it
// ends the host by SIGXFSZ, and the partial temporary file goes with it.
TEST(EndingSignalTest, AFileSizeLimitLeavesNoPartialOutput) {
    TempFolder temp;
    WriteSlowPicture(temp.path() + "in.png");
    std::string out = temp.path() + "out/";
    fs::create_directory(out);
    HostRun run;
    run.program = "sh";
    // 200 blocks of 512 bytes: far less than the picture.
    run.args = {"-c",
                "ulimit -f 200 && exec \"$0\" \"$@\"",
                BinFolder() + "button-host",
                "apply",
                temp.path() + "in.png",
                "-o",
                out + "picture.png",
                "--settings",
                temp.path(),
                "--module",
                BinFolder() + "fake_filter.so"};
    HostResult result = RunHost(run);
    EXPECT_NE(result.exitCode, 0) << result.err;
    EXPECT_EQ(Names(out), std::vector<std::string>{});
}

// SIGKILL to a batch's parent, which can clean nothing up itself: its workers end at once
// (removing what they were writing) instead of going on to rename their outputs into place.
TEST(WorkerEndTest, WorkersEndWhenTheirParentIsKilled) {
    TempFolder temp;
    std::string in = temp.path() + "in/", out = temp.path() + "out/";
    fs::create_directory(in);
    WriteSlowPicture(in + "0.png");
    HostRun run;
    run.args = {"apply", "-j", "3", "--out-dir", out, "--settings", temp.path()};
    for (int i = 0; i < 12; ++i) {
        if (i > 0) fs::copy_file(in + "0.png", in + std::to_string(i) + ".png");
        run.args.push_back(in + std::to_string(i) + ".png");
    }
    int pid = StartHost(run);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTemporary(out));
    std::vector<int> workers = Children(pid);
    ASSERT_FALSE(workers.empty());
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::vector<std::string> atKill = Names(out);
    bool anyRunning = true;
    for (int i = 0; i < 500 && anyRunning; ++i) {
        anyRunning = std::any_of(workers.begin(), workers.end(), Running);
        if (anyRunning) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(anyRunning) << "a worker went on after its parent was killed";
    std::vector<std::string> left = Names(out);
    EXPECT_FALSE(HasTemporary(out));
    for (const std::string& name : left) {
        if (name.find(".tmp") != std::string::npos) continue;
        EXPECT_NE(std::find(atKill.begin(), atKill.end(), name), atKill.end())
            << name << " was put in place after the parent was killed";
        Picture picture;
        EXPECT_TRUE(ReadPicture(out + name, &picture)) << name;
    }
    EXPECT_LT(left.size(), 12u);
}

}  // namespace
