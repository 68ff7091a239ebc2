#include <gtest/gtest.h>

#include <sys/stat.h>

#include "scan/SnapshotStore.h"
#include "support/TemporaryFolder.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;

namespace {

ScanResult scanMeasuring(int64_t bytes) {
    ScanResult s;
    s.tree = fixtures::leaf("/", bytes);
    s.measuredBytes = bytes;
    return s;
}

}  // namespace

TEST(SnapshotStore, LivesInTheDataFolderAndRoundTrips) {
    TemporaryFolder home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home / "data");
    EXPECT_EQ(SnapshotStore::fileURL(), home / "data/Ostrel/snapshot.plist");
    struct stat st {};
    ASSERT_EQ(stat((home / "data/Ostrel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_FALSE(SnapshotStore::load());  // nothing saved yet
    ASSERT_TRUE(SnapshotStore::save(scanMeasuring(42)));
    auto loaded = SnapshotStore::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->measuredBytes, 42);
}

TEST(SnapshotStore, DamagedFilesAreNoSavedScan) {
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(path, scanMeasuring(7)));
    std::string good = *spanwell::testing::readTestFile(path);
    const std::string damaged[] = {
        "",
        "bplist00",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        "bplist01" + good.substr(8),
        std::string(good.size(), '\xFF'),
    };
    for (const std::string& bytes : damaged) {
        spanwell::testing::writeTestFile(path, bytes);
        EXPECT_FALSE(SnapshotStore::loadFrom(path)) << bytes.size();
    }
    EXPECT_FALSE(SnapshotStore::loadFrom(folder / "missing.plist"));
}

TEST(SnapshotStore, AFailedSaveKeepsThePreviousFile) {
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(path, scanMeasuring(1)));
    // A folder can't be written into when its path is a file.
    EXPECT_FALSE(SnapshotStore::saveTo(path + "/inside.plist", scanMeasuring(2)));
    ASSERT_EQ(mkdir((folder / "blocked").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "blocked/snapshot.plist").c_str(), 0700), 0);
    EXPECT_FALSE(SnapshotStore::saveTo(folder / "blocked/snapshot.plist", scanMeasuring(3)));
    EXPECT_EQ(SnapshotStore::loadFrom(path)->measuredBytes, 1);
}

TEST(SnapshotStore, TheScanSavedLastIsTheOneOnDisk) {
    TemporaryFolder home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home / "data");
    // Large scans take longer to write, so a later small one would win any
    // race between unordered writers.
    for (int round = 0; round < 5; ++round) {
        std::vector<NodePtr> many;
        for (int i = 0; i < 20'000; ++i) many.push_back(fixtures::leaf("/x" + std::to_string(i), 1));
        ScanResult big = scanMeasuring(100);
        big.tree = fixtures::folder("/", many);
        SnapshotStore::saveInBackground(big);
        SnapshotStore::saveInBackground(scanMeasuring(200 + round));
        SnapshotStore::waitForBackgroundSaves();
        auto loaded = SnapshotStore::load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->measuredBytes, 200 + round);
    }
}
