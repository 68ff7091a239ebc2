#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "platform/FileSystemCapacity.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;

TEST(FileSystemCapacity, MatchesStatvfsOfTheFolder) {
    spanwell::testing::TemporaryFolder folder;
    auto capacity = readFileSystemCapacity(folder.path());
    struct statvfs info {};
    ASSERT_EQ(statvfs(folder.path().c_str(), &info), 0);
    ASSERT_TRUE(capacity.has_value());
    EXPECT_EQ(capacity->total, static_cast<int64_t>(info.f_blocks * info.f_frsize));
    EXPECT_GT(capacity->total, 0);
    EXPECT_LE(capacity->available, capacity->total);
}

TEST(FileSystemCapacity, NothingForAPathThatIsNotThere) {
    spanwell::testing::TemporaryFolder folder;
    EXPECT_EQ(readFileSystemCapacity(folder / "missing"), std::nullopt);
    EXPECT_EQ(readFileSystemCapacity(""), std::nullopt);
}
