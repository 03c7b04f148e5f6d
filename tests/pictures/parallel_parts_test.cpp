// Parts of an encoder's work run side by side: each part once, failures reported, any count of
// threads.
#include "pictures/parallel_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace {

// Gives RunParts callbacks that count their own runs, so a part left out or run twice shows in the
// counters and not just in the returned bool. The counters are atomic because parts may run on
// several threads. 37 parts split evenly over neither 2 nor 7 threads, and 64 threads outnumber
// them.
TEST(ParallelPartsTest, RunsEveryPartOnceWhateverTheThreads) {
    for (int threads : {1, 2, 7, 64}) {
        std::vector<std::atomic<int>> runs(37);
        bool done = RunParts(37, threads, [&](int part) {
            runs[part]++;
            return true;
        });
        EXPECT_TRUE(done) << threads << " threads";
        for (int part = 0; part < 37; ++part)
            EXPECT_EQ(runs[part].load(), 1) << "part " << part << ", " << threads << " threads";
    }
}

TEST(ParallelPartsTest, AFailedPartFailsTheWholeAfterTheOthersEnd) {
    for (int threads : {1, 4}) {
        std::atomic<int> ran{0};
        bool done = RunParts(10, threads, [&](int part) {
            ran++;
            // Part 3 fails by its return value and part 6 by an exception, which RunParts must
            // turn into false. Ten runs are still expected, so even one thread must go on to parts
            // 4 to 9.
            if (part == 3) return false;
            if (part == 6) throw std::bad_alloc();
            return true;
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(ran.load(), 10) << threads << " threads";
    }
}

TEST(ParallelPartsTest, NoPartsIsDone) {
    // The callback would fail any part it was given, so true also shows that it was not called.
    EXPECT_TRUE(RunParts(0, 4, [](int) { return false; }));
}

}  // namespace
