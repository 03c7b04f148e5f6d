// write_progress_test.cpp: the progress line moves while a picture is encoded, and never moves
// back, for one file and for a parallel batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "picture_files.h"
#include "support/test_files.h"

namespace {

struct Drawing {
    std::string step;  // "reading", "writing", ... or "" for a batch's line
    int percent;
    bool noneDone;  // a batch's line before any file is done: "[0/N] ..."
};

// Every drawing of the line, in order, from what a terminal was sent.
std::vector<Drawing> Drawings(const std::string& err) {
    std::vector<Drawing> drawings;
    std::string piece;
    auto take = [&] {
        size_t sign = piece.rfind('%');
        if (sign != std::string::npos && sign >= 3) {
            Drawing d;
            d.percent = std::stoi(piece.substr(sign - 3, 3));
            d.noneDone = piece.rfind("[0/", 0) == 0;
            for (const char* step : {"reading", "bevelling", "writing"})
                if (piece.find(step) != std::string::npos) d.step = step;
            drawings.push_back(d);
        }
        piece.clear();
    };
    for (char ch : err) {
        if (ch == '\r' || ch == '\n') {
            take();
        } else {
            piece += ch;
        }
    }
    take();
    return drawings;
}

HostRun ApplyOnTerminal(const std::vector<std::string>& args, const std::string& settings) {
    HostRun run;
    run.args = {"apply",  "--force",  "--settings",
                settings, "--module", BinFolder() + "fake_filter.so"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.terminal = true;
    run.columns = 120;
    return run;
}

// A tall picture, so that each encoder reports many rows or blocks along the way.
TEST(ProgressTest, MovesWhileWritingAndNeverGoesBack) {
    TempFolder temp;
    WritePicture(temp.path() + "in.ppm", MakePicture(200, 1600, 3), FileKind::kPpm);
    for (const char* extension : {"png", "jpg", "tif", "webp"}) {
        HostRun run = ApplyOnTerminal(
            {temp.path() + "in.ppm", "-o", temp.path() + "out." + extension}, temp.path());
        HostResult result = RunHost(run);
        ASSERT_EQ(result.exitCode, 0) << Describe(run, result);
        std::vector<Drawing> drawings = Drawings(result.err);
        int midWrite = 0;
        for (size_t i = 0; i < drawings.size(); ++i) {
            if (i > 0) {
                EXPECT_GE(drawings[i].percent, drawings[i - 1].percent) << extension;
            }
            if (drawings[i].step == "writing" && drawings[i].percent > 60 &&
                drawings[i].percent < 100)
                ++midWrite;
        }
        EXPECT_GE(midWrite, 2) << extension << ": the line moves while the picture is written\n"
                               << result.err;
    }
}

// Files of very different sizes in a parallel batch finish out of order; the line counts each
// as done when it is, whatever order the reports then go out in.
TEST(ProgressTest, ABatchLineNeverGoesBack) {
    TempFolder temp;
    std::vector<std::string> args;
    for (int i = 0; i < 8; ++i) {
        std::string name = temp.path() + "p" + std::to_string(i) + ".png";
        int height = i % 2 == 0 ? 1200 : 40;
        WritePicture(name, MakePicture(300, height, 3), FileKind::kPng);
        args.push_back(name);
    }
    args.insert(args.end(), {"--out-dir", temp.path() + "out", "-j", "3"});
    HostRun run = ApplyOnTerminal(args, temp.path());
    HostResult result = RunHost(run);
    ASSERT_EQ(result.exitCode, 0) << Describe(run, result);
    std::vector<Drawing> drawings = Drawings(result.err);
    ASSERT_GT(drawings.size(), 2u) << result.err;
    for (size_t i = 1; i < drawings.size(); ++i)
        EXPECT_GE(drawings[i].percent, drawings[i - 1].percent) << result.err;
}

// A batch's workers tell the parent how far each file is, so the line moves while the first
// files are still being read, bevelled and written, not only as each one ends.
TEST(ProgressTest, ABatchLineMovesWithinItsFiles) {
    TempFolder temp;
    std::vector<std::string> args;
    for (int i = 0; i < 2; ++i) {
        std::string name = temp.path() + "p" + std::to_string(i) + ".ppm";
        WritePicture(name, MakePicture(400, 2000, 3), FileKind::kPpm);
        args.push_back(name);
    }
    args.insert(args.end(), {"--out-dir", temp.path() + "out", "-j", "2"});
    HostResult result = RunHost(ApplyOnTerminal(args, temp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Counted as half done each, as the line once counted files in flight, two equal files could
    // show only 0, 25 and 50 % before the first is done.
    std::vector<int> seen;
    bool between = false;
    for (const Drawing& d : Drawings(result.err)) {
        if (!d.noneDone) continue;
        if (seen.empty() || seen.back() != d.percent) seen.push_back(d.percent);
        between = between || (d.percent % 25 != 0);
    }
    EXPECT_GE(seen.size(), 3u) << result.err;
    EXPECT_TRUE(between) << result.err;
}

}  // namespace
