// The driver's "walk" command, checked against find(1) on the same tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "scan/ScanFixture.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::makeFolder;
using spanwell::testing::ProgramRun;
using spanwell::testing::runProgram;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::writeTestFile;

namespace {

// A decimal megabyte, so 201 * MB is 201,000,000 bytes.
constexpr int64_t MB = 1'000'000;

}  // namespace

using DriveWalk = spanwell::testing::ScanFixture;

TEST_F(DriveWalk, TheDriversByteCountMatchesFind) {
    const std::string tree = home + "/tree";
    // i % 7 and i % 3 take all 21 pairs over 40 values, since 7 and 3 are coprime, so the tree
    // gets 7 d-folders, 21 e-folders and 40 leaf folders.
    for (int i = 0; i < 40; ++i) {
        std::string sub = tree + "/d" + std::to_string(i % 7) + "/e" + std::to_string(i % 3) + "/f" + std::to_string(i);
        file(sub + "/data", 4096 * (i + 1));
        // The name ends in a lone byte that is not valid UTF-8. File sizes grow by 333 bytes per
        // index, so the file for i = 0 is empty.
        writeTestFile(sub + "/text \xe9", std::string(i * 333, 'x'));
    }
    file(tree + "/big.bin", 201 * MB);
    // One byte written at offset 50,000,000 makes a sparse file whose allocated blocks are far
    // fewer than its length, so the walk must count blocks, as find's %b does, rather than sizes.
    int sparse = ::open((tree + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::pwrite(sparse, "x", 1, 50'000'000), 1);
    ::close(sparse);
    // A second name for big.bin on the same inode: its blocks must be counted once, though find
    // lists both names.
    ASSERT_EQ(::link((tree + "/big.bin").c_str(), (tree + "/d1/again.bin").c_str()), 0);
    ASSERT_EQ(::symlink("big.bin", (tree + "/link").c_str()), 0);
    // The folder count below leaves out dirlink, and find does not follow links, so the walk must
    // not descend through this link into d1.
    ASSERT_EQ(::symlink("d1", (tree + "/dirlink").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree + "/fifo").c_str(), 0644), 0);
    makeFolder(tree + "/empty");

    // Points the driver's configuration lookups at the fixture folder rather than the user's own.
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", folder / "config");
    ProgramRun walked = runProgram(SPANWELL_DRIVE_PATH, {"walk", tree, "--json"});
    // find stays on one file system (-xdev), skips folders and symbolic links, and prints each
    // entry's inode and allocated 512-byte block count.
    ProgramRun found =
        runProgram("find", {tree, "-xdev", "!", "-type", "d", "!", "-type", "l", "-printf", "%i %b\n"});
    ASSERT_EQ(walked.status, 0) << walked.output;
    ASSERT_EQ(found.status, 0) << found.output;
    // find counts blocks of 512 bytes; a file with two links counts once.
    int64_t foundBytes = 0;
    std::set<uint64_t> inodes;
    std::istringstream lines(found.output);
    uint64_t inode;
    for (int64_t count; lines >> inode >> count;)
        if (inodes.insert(inode).second) foundBytes += count * 512;
    auto report = nlohmann::json::parse(walked.output);
    EXPECT_EQ(report["bytes"].get<int64_t>(), foundBytes);
    // More than one copy of big.bin but less than two: a hard link counted twice would exceed the
    // upper bound.
    EXPECT_GT(report["bytes"].get<int64_t>(), 201 * MB);
    EXPECT_LT(report["bytes"].get<int64_t>(), 2 * 201 * MB);
    EXPECT_EQ(report["files"].get<int64_t>(), 40 * 2 + 4);
    // The tree root, 7 d-folders, 21 e-folders, 40 leaf folders and "empty"; dirlink is not among
    // them.
    EXPECT_EQ(report["folders"].get<int64_t>(), 1 + 7 + 21 + 40 + 1);
    EXPECT_EQ(report["unreadable"].get<int64_t>(), 0);
    ASSERT_EQ(report["largeFiles"].size(), 1u);  // the linked large file, once
    EXPECT_EQ(report["largeFiles"][0]["kind"], "BIN");
    EXPECT_GT(report["peakFootprint"].get<int64_t>(), 0);
    EXPECT_GE(report["seconds"].get<double>(), 0);
}
