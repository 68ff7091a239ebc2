/*
 * Tests saving and loading scans through SnapshotStore. The tests cover where the file lives under
 * XDG_DATA_HOME and the mode of the folder made for it, and they reject damaged, holey,
 * other-version and linked files. Unreadable files are moved aside under names not yet taken,
 * background saves keep their order and their hold-off, and a read goes on while another thread
 * holds the dynamic loader's lock. Each test works inside a TemporaryFolder. Some pass paths
 * straight to saveTo and loadFrom, others point XDG_DATA_HOME there for save and load. Tests that
 * queue background saves wait for them before reading.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "scan/SnapshotStore.h"
#include "support/CraftedSnapshots.h"
#include "support/TemporaryFolder.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::TemporaryFolder;

namespace {

// The tree is one leaf and measuredBytes matches it, so tests tell saves apart by that one number.
ScanResult scanMeasuring(int64_t bytes) {
    ScanResult s;
    s.tree = fx::leaf("/", bytes);
    s.measuredBytes = bytes;
    return s;
}

}  // namespace

TEST(SnapshotStore, LivesInTheDataFolderAndRoundTrips) {
    TemporaryFolder home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home / "data");
    // The file sits at the data home joined with Ostrel/snapshot.plist.
    EXPECT_EQ(SnapshotStore::fileURL(), home / "data/Ostrel/snapshot.plist");
    EXPECT_FALSE(SnapshotStore::load());  // nothing saved yet
    struct stat st {};
    // A nonzero stat means the folder does not exist, so loading must not create it.
    EXPECT_NE(stat((home / "data/Ostrel").c_str(), &st), 0) << "a reading made the folder";

    ASSERT_TRUE(SnapshotStore::save(scanMeasuring(42)));  // the first save makes it
    ASSERT_EQ(stat((home / "data/Ostrel").c_str(), &st), 0);
    // Only the owner may read, write or enter the folder the save made.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto loaded = SnapshotStore::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->measuredBytes, 42);
}

TEST(SnapshotStore, DamagedFilesAreNoSavedScan) {
    TemporaryFolder folder;
    std::string path = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(path, scanMeasuring(7)));
    std::string good = *spanwell::testing::readTestFile(path);
    // The variants are: empty, the magic header alone, the first half, all but the last byte, a
    // different format version in the header, and all 0xFF bytes. Each one must load as no scan,
    // and so must a missing file.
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
        for (int i = 0; i < 20'000; ++i) many.push_back(fx::leaf("/x" + std::to_string(i), 1));
        ScanResult big = scanMeasuring(100);
        big.tree = fx::folder("/", many);
        // The large save is queued first, and the small later one must be what ends up on disk, so
        // queued saves land in the order they were given.
        SnapshotStore::saveInBackground(big);
        SnapshotStore::saveInBackground(scanMeasuring(200 + round));
        SnapshotStore::waitForBackgroundSaves();
        auto loaded = SnapshotStore::load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->measuredBytes, 200 + round);
    }
}

TEST(SnapshotStore, ABackgroundSaveIsHeldOffUntilSomeoneWaitsForIt) {
    TemporaryFolder home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home / "data");
    // The second argument holds the save off for an hour, so nothing is on disk yet.
    SnapshotStore::saveInBackground(scanMeasuring(5), std::chrono::hours(1));
    EXPECT_FALSE(SnapshotStore::load());
    // Waiting ends the hold-off: the save is written now, not in an hour.
    const auto asked = std::chrono::steady_clock::now();
    SnapshotStore::waitForBackgroundSaves();
    // Returning in under a minute shows the wait cut the hour's hold-off short.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::minutes(1));
    auto loaded = SnapshotStore::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->measuredBytes, 5);
}

TEST(SnapshotStore, AFileThatIsNoSavedScanIsKeptAsideOnce) {
    TemporaryFolder folder;
    const std::string path = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(path, scanMeasuring(7)));
    const std::string good = *spanwell::testing::readTestFile(path);
    // The names used are .corrupt first, then .2.corrupt, .3.corrupt and .4.corrupt. The damaged
    // file is moved, not copied, so the original path is then empty.
    const std::string damaged[] = {
        "",
        "not a property list at all",
        good.substr(0, good.size() - 1),
        "bplist00" + std::string(good.size(), '\xFF'),
    };
    for (size_t i = 0; i < std::size(damaged); ++i) {
        spanwell::testing::writeTestFile(path, damaged[i]);
        EXPECT_FALSE(SnapshotStore::loadFrom(path)) << i;
        // Set aside under the next free name, never over an earlier one.
        const std::string aside = i == 0 ? path + ".corrupt" : path + "." + std::to_string(i + 1) + ".corrupt";
        EXPECT_EQ(spanwell::testing::readTestFile(aside), damaged[i]) << i;
        EXPECT_FALSE(spanwell::testing::readTestFile(path)) << i;
        // Once aside, it is no longer in the way: nothing is moved again.
        EXPECT_FALSE(SnapshotStore::loadFrom(path));
        EXPECT_EQ(spanwell::testing::readTestFile(aside), damaged[i]) << i;
    }
    // After all four files are set aside, a fresh save at the same path still works.
    ASSERT_TRUE(SnapshotStore::saveTo(path, scanMeasuring(8)));
    EXPECT_EQ(SnapshotStore::loadFrom(path)->measuredBytes, 8);
}

TEST(SnapshotStore, AFileWithHolesIsNoSavedScanAndIsKeptAside) {
    // The saved scan's objects, a gigabyte of nothing, then its offset table:
    // a sound property list that stores a few kilobytes.
    TemporaryFolder folder;
    const std::string path = folder / "snapshot.plist";
    bplist::MemorySink sink;
    ASSERT_TRUE(encodeSnapshotEnvelope(sink, SnapshotEnvelope{SnapshotStore::currentVersion, scanMeasuring(5)}));
    // The file's apparent size is the encoded bytes plus 2^30. The whole file is moved aside, gap
    // included, which the stat size check confirms.
    fx::writeWithHole(path, sink.bytes, uint64_t{1} << 30);
    EXPECT_FALSE(SnapshotStore::loadFrom(path));
    struct stat st {};
    EXPECT_EQ(stat((path + ".corrupt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(sink.bytes.size() + (uint64_t{1} << 30)));
}

TEST(SnapshotStore, AnotherVersionOrALinkStaysWhereItIs) {
    TemporaryFolder folder;
    const std::string path = folder / "snapshot.plist";
    bplist::MemorySink sink;
    ASSERT_TRUE(encodeSnapshotEnvelope(sink, SnapshotEnvelope{5, scanMeasuring(5)}));
    spanwell::testing::writeTestFile(path, std::string(sink.bytes.begin(), sink.bytes.end()));
    // A file of another version is left in place with no .corrupt beside it.
    EXPECT_FALSE(SnapshotStore::loadFrom(path));
    EXPECT_TRUE(spanwell::testing::readTestFile(path));
    EXPECT_FALSE(spanwell::testing::readTestFile(path + ".corrupt"));

    const std::string linked = folder / "linked.plist";
    ASSERT_EQ(symlink("snapshot.plist", linked.c_str()), 0);
    // Loading through a symbolic link fails, and the link stays where it is (lstat still finds it)
    // with nothing set aside next to it.
    EXPECT_FALSE(SnapshotStore::loadFrom(linked));
    struct stat st {};
    EXPECT_EQ(lstat(linked.c_str(), &st), 0);
    EXPECT_FALSE(spanwell::testing::readTestFile(linked + ".corrupt"));
}

// The program reads the saved scan while the window's libraries load: the
// read waits on nothing the dynamic loader holds. Here a library's
// constructor holds the loader's lock while a saved scan whose names are not
// ASCII is read on a thread of its own.
TEST(SnapshotStore, ASavedScanIsReadWhileALibraryIsBeingLoaded) {
    TemporaryFolder home;
    const std::string path = home / "snapshot.plist";
    ScanResult saved;
    saved.tree = fx::folder("/", {fx::leaf("/Fotos \u00e9t\u00e9", 20), fx::leaf("/\u65e5\u8a18", 10)});
    saved.measuredBytes = 30;
    ASSERT_TRUE(SnapshotStore::saveTo(path, saved));

    int held[2], go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The library receives the write end of held and the read end of go. The test expects it to
    // write 'h' on held while it holds the load, then wait until go's write end is closed.
    ScopedEnvironmentVariable hold("SPANWELL_TEST_HOLD", std::to_string(held[1]) + " " + std::to_string(go[0]));
    // The reading thread is made before the load begins, as the program makes its own.
    std::mutex mutex;
    std::condition_variable changed;
    bool begin = false, done = false;
    std::optional<ScanResult> read;
    // The reader waits for begin, so its load starts only after the library has reported that it
    // is holding.
    std::thread reader([&] {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return begin; });
        }
        std::optional<ScanResult> result = SnapshotStore::loadFrom(path);
        {
            std::lock_guard lock(mutex);
            read = std::move(result);
            done = true;
        }
        changed.notify_all();
    });
    void* module = nullptr;
    std::thread loading([&] {
        module = ::dlopen(SPANWELL_HOLDING_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        // If dlopen fails, writing 'f' wakes the main thread's read of held so it does not block
        // for ever.
        if (!module) (void)!::write(held[1], "f", 1);  // no library held, nothing to wait for
    });

    char byte = 0;
    const bool holding = ::read(held[0], &byte, 1) == 1 && byte == 'h';
    bool readWhileHeld = false;
    {
        std::unique_lock lock(mutex);
        begin = true;
        changed.notify_all();
        // The read gets 20 seconds to finish while the library still holds. If the read waited on
        // the loader's lock, this would time out and leave readWhileHeld false.
        if (holding) readWhileHeld = changed.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
    ::close(go[1]);  // the library's load goes on
    loading.join();
    reader.join();
    // The pipe ends are closed only after both threads are joined, so the library's descriptors
    // stay open while it runs.
    for (int fd : {held[0], held[1], go[0]}) ::close(fd);
    ASSERT_TRUE(holding) << "the library did not hold its load";
    ASSERT_TRUE(module) << ::dlerror();
    ::dlclose(module);
    EXPECT_TRUE(readWhileHeld) << "the read waited for the library's load to end";
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->tree && read->tree->children && read->tree->children->size() == 2);
    // Both names come back byte for byte, even though they are not ASCII.
    EXPECT_EQ(read->tree->children->at(0)->name, "Fotos \u00e9t\u00e9");
    EXPECT_EQ(read->tree->children->at(1)->name, "\u65e5\u8a18");
}
