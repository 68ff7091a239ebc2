#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/MemoryFootprint.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;

TEST(MemoryFootprint, AnonymousResidentMemoryPlusSwap) {
    const std::pair<std::string, int64_t> cases[] = {
        {"Name:\tx\nVmRSS:\t  900 kB\nRssAnon:\t     148 kB\nRssFile:\t 700 kB\nVmSwap:\t 2 kB\n", 150 * 1024},
        {"RssAnon:\t10 kB\n", 10 * 1024},                       // no swap line
        {"VmSwap:\t5 kB\n", 0},                                  // no anonymous memory line
        {"XRssAnon:\t7 kB\nRssAnon:\t3 kB\n", 3 * 1024},         // whole keys only
        {"RssAnon:\tlots kB\n", 0},
        {"RssAnon:\t99999999999999999999 kB\n", 0},
        {"RssAnon:\t9007199254740993 kB\n", std::numeric_limits<int64_t>::max()},
        {"", 0},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(parseMemoryFootprint(text), bytes) << text;
}

TEST(MemoryFootprint, ReadsTheSameOpenFileEachTime) {
    spanwell::testing::TemporaryFolder folder;
    std::string path = folder / "status";
    spanwell::testing::writeTestFile(path, "RssAnon:\t1 kB\nVmSwap:\t1 kB\n");
    MemoryFootprint footprint(path);
    EXPECT_EQ(footprint.read(), 2048);
    // Rewritten in place, as the kernel's file is: the next read sees it.
    spanwell::testing::writeTestFile(path, "RssAnon:\t4 kB\nVmSwap:\t0 kB\n");
    EXPECT_EQ(footprint.read(), 4096);
    EXPECT_EQ(MemoryFootprint(folder / "missing").read(), 0);
}

TEST(MemoryFootprint, ThisProcessHoldsWhatItAllocates) {
    int64_t before = MemoryFootprint::current();
    EXPECT_GT(before, 0);
    std::vector<char> block(64 << 20, 1);
    int64_t after = MemoryFootprint::current();
    EXPECT_GE(after - before, (60 << 20));
    EXPECT_EQ(block[12345], 1);
}

// The footprint is the program's own memory, whatever a build adds to check
// it: a race checker's shadow of every page touched (several times their
// size) is not counted, so a walk's memory guard trips at the same tree.
TEST(MemoryFootprint, CountsWhatTheProgramHoldsNotACheckersShadowOfIt) {
    constexpr size_t size = 64 << 20;
    const int64_t before = MemoryFootprint::current();
    std::vector<char> block(size);
    // Written a byte at a time, so that every page is touched by the program.
    for (size_t at = 0; at < size; at += 64) block[at] = static_cast<char>(at >> 6);
    const int64_t after = MemoryFootprint::current();
    EXPECT_GE(after - before, static_cast<int64_t>(size) - (4 << 20));
    EXPECT_LT(after - before, 2 * static_cast<int64_t>(size));
    EXPECT_EQ(block[64 * 3], 3);
}
