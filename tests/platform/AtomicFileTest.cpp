/*
 * Tests the atomic file writer and the whole-file reader from platform/AtomicFile.h in a fresh
 * temporary folder for each test. A test writes through writeFileAtomically or through an
 * AtomicFileWriter, which is opened, then given data by write or writeAt, then committed or
 * discarded. It then checks the target's content and mode and the folder's entries, so a leftover
 * temporary file shows up as an extra name. The counters earlySyncs and backgroundClosesHanded,
 * and the process's thread counts, show when the disk was asked to write early and when a replaced
 * file was closed on another thread. Some cases run in a child process, either to kill a save
 * midway or to mount a small scratch file system.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <set>
#include <thread>
#include <vector>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"
#include "support/ThreadCounts.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::readTestFile;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// Gives each test a fresh temporary folder and a way to list what is in it.
class AtomicFileTest : public ::testing::Test {
protected:
    // Returns the folder's names without "." and "..". It is a set, so the order readdir returns
    // them in does not matter, and tests compare it with exact sets to prove no temporary file was
    // left behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        DIR* dir = opendir(tmp.path().c_str());
        while (dirent* entry = readdir(dir))
            if (std::string name = entry->d_name; name != "." && name != "..") names.insert(name);
        closedir(dir);
        return names;
    }

    TemporaryFolder tmp;
};

}  // namespace

TEST_F(AtomicFileTest, ReplacesTheFileWithAPrivateOneAndLeavesNothingElse) {
    std::string path = tmp / "data.json";
    writeTestFile(path, "old content that is longer");
    // The old file is made 0644 so the 0600 check below shows the new file has its own mode rather
    // than the replaced file's.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // The new content is shorter than the old, so a file rewritten in place without truncation
    // would still hold the old tail.
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readTestFile(path), "new");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the target is left, because the temporary file became it.
    EXPECT_EQ(entries(), std::set<std::string>{"data.json"});

    // Empty content is a valid save and gives an empty file, not a failure.
    ASSERT_TRUE(writeFileAtomically(tmp / "empty", ""));
    EXPECT_EQ(readTestFile(tmp / "empty"), "");
}

TEST_F(AtomicFileTest, StreamedChunksAppearOnlyAtCommit) {
    std::string path = tmp / "history.json";
    writeTestFile(path, "old");
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    std::string expected;
    // Writes 1000 chunks, "chunk 0\n" to "chunk 999\n", about 10 KB, all held back until commit.
    for (int i = 0; i < 1000; ++i) {
        std::string chunk = "chunk " + std::to_string(i) + "\n";
        ASSERT_TRUE(writer.write(chunk));
        expected += chunk;
    }
    // Before commit, a reader still sees the old content whole.
    EXPECT_EQ(readTestFile(path), "old");
    EXPECT_EQ(entries().size(), 2u);  // the target and one temporary file
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readTestFile(path), expected);
    EXPECT_EQ(entries(), std::set<std::string>{"history.json"});
    // After commit the writer refuses more data, and the committed file does not change.
    EXPECT_FALSE(writer.write("late"));
    EXPECT_EQ(readTestFile(path), expected);
}

// Saves of many megabytes, in uneven chunks, while the disk is asked to
// start writing what came before and a thread syncs it: each is whole and
// exact, also the second save of the same writer.
TEST_F(AtomicFileTest, LargeSavesArriveWhole) {
    std::string path = tmp / "snapshot.plist";
    AtomicFileWriter writer(path);
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        // Read before each save so that only the syncs asked during this save count.
        const uint64_t syncsBefore = earlySyncs();
        ASSERT_TRUE(writer.open());
        std::string expected;
        // Chunks run from 1 to 300,000 bytes, sized by (i * 7919) % 300,000 + 1, until at least 11
        // MiB (11 << 20) are written. Each chunk is one letter, shifted by save so the two saves
        // differ; for example, i = 1 gives 7,920 bytes of 'b' in the first save and 'c' in the
        // second.
        for (size_t i = 0; expected.size() < (size_t{11} << 20); ++i) {
            std::string chunk((i * 7919) % 300'000 + 1, static_cast<char>('a' + (i + save) % 26));
            ASSERT_TRUE(writer.write(chunk));
            expected += chunk;
        }
        ASSERT_TRUE(writer.commit());
        // An early sync must have been asked for before commit returned.
        EXPECT_GT(earlySyncs(), syncsBefore);
        // Checked with EXPECT_TRUE so that a failure does not print two strings of 11 MiB.
        EXPECT_TRUE(readTestFile(path) == expected);
        // The reused writer leaves no temporary file from either save.
        EXPECT_EQ(entries(), std::set<std::string>{"snapshot.plist"});
    }
}

// The disk is asked to write a large save once its first megabyte is written,
// whether the bytes come in order or at their offsets; a small save is synced
// once, at its commit.
TEST_F(AtomicFileTest, DiskStartsOnTheFirstMegabyte) {
    struct Case {
        const char* name;
        size_t bytes;
        bool atOffsets;
        bool earlySync;
    };
    // 64 << 10 is 65,536 bytes, below 1 MiB, and (1 << 20) + 4096 is 1,052,672, just over it. In
    // parts of 32 KiB the small file takes 2 parts and the large one 33, the last of 4,096 bytes.
    const Case cases[] = {
        {"small in order", 64 << 10, false, false},
        {"small at offsets", 64 << 10, true, false},
        {"just over a megabyte in order", (1 << 20) + 4096, false, true},
        {"just over a megabyte at offsets", (1 << 20) + 4096, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / "snapshot.plist";
        const std::string content(c.bytes, 'x');
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.open());
        // Read after open, so only syncs caused by the writes and the commit count.
        const uint64_t syncsBefore = earlySyncs();
        for (size_t at = 0; at < content.size(); at += 32 << 10) {
            const std::string_view part = std::string_view(content).substr(at, 32 << 10);
            // writeAt puts each part at its own offset while write appends, so both ways of
            // writing meet the same one-megabyte threshold.
            ASSERT_TRUE(c.atOffsets ? writer.writeAt(at, part) : writer.write(part));
        }
        ASSERT_TRUE(writer.commit());
        // An early sync is expected exactly in the cases past 1 MiB.
        EXPECT_EQ(earlySyncs() > syncsBefore, c.earlySync);
        EXPECT_TRUE(readTestFile(path) == content);
    }
}

// A large file's background sync has its thread before the first byte comes,
// and is still asked only from the first megabyte on: a file that stays small
// is synced once, at its commit. The thread ends with the writer's commit or
// its discard.
TEST_F(AtomicFileTest, ALargeFilesSyncThreadIsMadeBeforeItsBytes) {
    // Closes still running from earlier work would be counted as threads, so they are waited for
    // first.
    waitForBackgroundCloses();
    const struct {
        const char* name;
        size_t bytes;
        bool committed;
    } cases[] = {
        {"stays small", 64 << 10, true},
        {"just over a megabyte", (1 << 20) + 4096, true},
        {"discarded", (1 << 20) + 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / "snapshot.plist";
        // Kept so the discarded case can check that the file committed by the case before is still
        // there. In the first case no file exists yet, so this holds nothing.
        const std::optional<std::string> before = readTestFile(path);
        const std::string content(c.bytes, 'y');
        // The thread count before this case's writer exists, used as the baseline.
        const size_t threads = fx::settledThreadCount();
        {
            AtomicFileWriter writer(path);
            ASSERT_TRUE(writer.open());
            writer.startBackgroundSync();
            // Exactly one more thread exists right after startBackgroundSync, before any byte is
            // written.
            EXPECT_EQ(fx::threadsOfThisProcess(), threads + 1);
            const uint64_t syncsBefore = earlySyncs();
            for (size_t at = 0; at < content.size(); at += 32 << 10)
                ASSERT_TRUE(writer.writeAt(at, std::string_view(content).substr(at, 32 << 10)));
            if (c.committed) {
                ASSERT_TRUE(writer.commit());
                // 65,536 bytes give no early sync and 1,052,672 bytes give one.
                EXPECT_EQ(earlySyncs() > syncsBefore, c.bytes > (1 << 20));
            } else {
                // Discard, like commit, must end the sync thread; this is checked after the block.
                writer.discard();
            }
        }
        // Waits for any close still running so the thread count can come back to the baseline.
        waitForBackgroundCloses();
        EXPECT_TRUE(fx::comesToThreads(threads)) << fx::threadsOfThisProcess() << " threads";
        // A commit leaves the new content; a discard leaves what was there before.
        EXPECT_TRUE(readTestFile(path) == (c.committed ? std::optional(content) : before));
    }
}

// A file written in parts at their offsets, by several threads at once and
// out of order, while a thread syncs what is written, arrives whole; a part
// that finds the disk full fails the commit, and the file it would have
// replaced stays.
TEST_F(AtomicFileTest, PartsWrittenAtTheirOffsetsOnSeveralThreadsArriveWhole) {
    std::string content;
    // Uses the same uneven one-letter chunks as LargeSavesArriveWhole, at least 11 MiB in all.
    for (size_t i = 0; content.size() < (size_t{11} << 20); ++i)
        content += std::string((i * 7919) % 300'000 + 1, static_cast<char>('a' + i % 26));
    // Parts of uneven sizes, each thread taking every fourth from the end.
    std::vector<std::pair<size_t, size_t>> parts;
    for (size_t at = 0, i = 0; at < content.size(); ++i) {
        // Part sizes run from 1 to 700,000 bytes, from (i * 104,729) % 700,000 + 1, with the last
        // part cut short. The parts therefore cover the content exactly, with no gap or overlap.
        size_t size = std::min(content.size() - at, (i * 104'729) % 700'000 + 1);
        parts.emplace_back(at, size);
        at += size;
    }
    std::string path = tmp / "snapshot.plist";
    writeTestFile(path, "old");
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    const uint64_t syncsBefore = earlySyncs();
    // Atomic because all four threads count their refused writes into it at the same time.
    std::atomic<int> refused{0};
    {
        // The jthreads join when this block ends, so every part is written before refused is read
        // and commit runs.
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Thread t takes parts count−1−t, count−5−t and so on downward. When i passes 0 it
                // wraps to a huge unsigned value, and the bound i < parts.size() ends the loop.
                // For example, with 10 parts, t = 1 takes 8, 4 and 0.
                for (size_t i = parts.size() - 1 - t; i < parts.size(); i -= 4)
                    if (!writer.writeAt(parts[i].first, std::string_view(content).substr(parts[i].first, parts[i].second)))
                        ++refused;
            });
    }
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(writer.commit());
    EXPECT_GT(earlySyncs(), syncsBefore);
    EXPECT_TRUE(readTestFile(path) == content);
    EXPECT_EQ(entries(), std::set<std::string>{"snapshot.plist"});

    // On a file system of 32 MB, 40 MB do not fit.
    fx::ChildResult full = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        const std::string small = tmp / "small";
        if (mkdir(small.c_str(), 0700) != 0 || !fx::privateMounts(reason) || !fx::mountScratchFileSystem(small, reason))
            return std::nullopt;
        writeTestFile(small + "/snapshot.plist", "old");
        AtomicFileWriter onSmall(small + "/snapshot.plist");
        if (!onSmall.open()) return 1;
        bool allWritten = true;
        const std::string part(size_t{4} << 20, 'p');
        // Writes 4 MiB parts at 36 MiB, 32 MiB and so on down to 0. Every part is tried even after
        // one fails, because writeAt is called before the && with allWritten.
        for (uint64_t i = 10; i-- > 0;) allWritten = onSmall.writeAt(i * part.size(), part) && allWritten;
        // 40 MiB cannot all fit on 32 MB, so a writer that reports every part as written fails the
        // case here.
        if (allWritten) return 2;
        // The commit must fail and report ENOSPC as its error.
        if (onSmall.commit() || onSmall.error() != ENOSPC) return 3;
        if (readTestFile(small + "/snapshot.plist") != "old") return 4;
        DIR* dir = opendir(small.c_str());
        int left = 0;
        while (dirent* entry = readdir(dir))
            left += std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..";
        closedir(dir);
        // Only the old snapshot may remain, which means the temporary file was removed.
        return left == 1 ? 0 : 5;
    });
    // Without a scratch file system the case cannot run, so the test is skipped with the child's
    // reason.
    if (!full.supported) GTEST_SKIP() << full.reason;
    EXPECT_EQ(full.value, 0);
}

// A large file replaced is let go on another thread; the new one is in place
// whole when commit returns, and once the closes are done no descriptor of
// the process still holds the replaced file. A small file, a symbolic link or
// nothing at the target is not handed over.
TEST_F(AtomicFileTest, AReplacedLargeFileIsLetGoApart) {
    // Counts this process's descriptors whose /proc/self/fd link contains "old.plist (deleted)".
    // That is how Linux shows a file that is still open after its name was removed or renamed
    // over.
    auto heldReplaced = [] {
        int held = 0;
        DIR* dir = opendir("/proc/self/fd");
        while (dirent* entry = readdir(dir)) {
            char target[4096];
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink does not add a terminating zero, so only the n bytes it returned are
            // searched.
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string_view(target, static_cast<size_t>(n)).find("old.plist (deleted)") !=
                             std::string_view::npos)
                ++held;
        }
        closedir(dir);
        return held;
    };
    struct Case {
        const char* name;
        size_t oldBytes;  // 0: a symbolic link; SIZE_MAX: nothing
        uint64_t handed;
    } cases[] = {{"nothing", SIZE_MAX, 0}, {"symbolic link", 0, 0}, {"small", 4096, 0}, {"large", 3 << 20, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp / "old.plist";
        // Clears what the previous case left, so each case starts with its own kind of target.
        unlink(path.c_str());
        // The link points at a name that does not exist; it must be replaced, not followed.
        if (c.oldBytes == 0) ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
        else if (c.oldBytes != SIZE_MAX) writeTestFile(path, std::string(c.oldBytes, 'o'));
        const uint64_t before = backgroundClosesHanded();
        // The new content is 1 MiB in every case, so only what is being replaced decides whether
        // it is handed over.
        const std::string content(1 << 20, 'n');
        ASSERT_TRUE(writeFileAtomically(path, content));
        // The counter only grows, so the difference is this save's number of handovers.
        EXPECT_EQ(backgroundClosesHanded() - before, c.handed);
        EXPECT_TRUE(readTestFile(path) == content);
        EXPECT_EQ(entries(), std::set<std::string>{"old.plist"});
        // Once the closes have finished, no descriptor may still hold the replaced file.
        waitForBackgroundCloses();
        EXPECT_EQ(heldReplaced(), 0);
    }
}

TEST_F(AtomicFileTest, AbandonedWriterKeepsTheOldFile) {
    std::string path = tmp / "snapshot.plist";
    writeTestFile(path, "old");
    {
        // The writer is destroyed at the end of the block without a commit, so its temporary file
        // must go and the target must stay.
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("half of the new"));
    }
    AtomicFileWriter discarded(path);
    ASSERT_TRUE(discarded.open());
    ASSERT_TRUE(discarded.write("other"));
    // Drops the data written so far; a commit after it fails.
    discarded.discard();
    EXPECT_FALSE(discarded.commit());
    EXPECT_EQ(readTestFile(path), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"snapshot.plist"});
}

TEST_F(AtomicFileTest, FailuresKeepWhatWasThereAndRemoveTheTemporaryFile) {
    // A folder in the way of the target: the rename fails after the data was written.
    ASSERT_EQ(mkdir((tmp / "taken").c_str(), 0755), 0);
    writeTestFile(tmp / "taken/inside", "kept");
    // A folder stands at the target, so open and write succeed and only the rename at commit
    // fails.
    AtomicFileWriter writer(tmp / "taken");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("new"));
    EXPECT_FALSE(writer.commit());
    // error() reports the nonzero errno of the step that failed.
    EXPECT_NE(writer.error(), 0);
    EXPECT_EQ(readTestFile(tmp / "taken/inside"), "kept");
    EXPECT_EQ(entries(), std::set<std::string>{"taken"});

    // No folder to hold the file, and no file name at all.
    EXPECT_FALSE(writeFileAtomically(tmp / "missing/file", "x"));
    // A path ending in '/' has no file name to write to.
    EXPECT_FALSE(writeFileAtomically(tmp / "trailing/", "x"));
    AtomicFileWriter unopened(tmp / "never");
    // Without open, both write and commit fail and create nothing.
    EXPECT_FALSE(unopened.write("x"));
    EXPECT_FALSE(unopened.commit());
    // None of these failures leaves a temporary file behind.
    EXPECT_EQ(entries(), std::set<std::string>{"taken"});
}

TEST_F(AtomicFileTest, SymbolicLinkAtTheTargetIsReplacedNotFollowed) {
    writeTestFile(tmp / "elsewhere", "untouched");
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(tmp / "link", "new"));
    struct stat info {};
    // lstat, not stat, so the check sees the link's own entry, which is now a regular file.
    ASSERT_EQ(lstat((tmp / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(readTestFile(tmp / "link"), "new");
    // The file the link pointed at is not written.
    EXPECT_EQ(readTestFile(tmp / "elsewhere"), "untouched");
}

TEST_F(AtomicFileTest, LongestFileNameStillGetsATemporaryName) {
    // 255 bytes is the longest single name Linux file systems commonly accept, so a temporary name
    // made by adding to this one would be too long. The save must still succeed and leave a single
    // entry.
    std::string path = tmp / std::string(255, 'n');
    ASSERT_TRUE(writeFileAtomically(path, "fits"));
    EXPECT_EQ(readTestFile(path), "fits");
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(AtomicFileTest, KilledSavesLeaveNothingForTheNextSave) {
    std::string path = tmp / "snapshot.plist";
    writeTestFile(path, "old");
    for (int kill = 0; kill < 3; ++kill) {
        // Each child opens a writer, writes 100,000 bytes and kills itself with SIGKILL. No
        // destructor runs, so its temporary file stays.
        int status = fx::runInChild([&] {
            AtomicFileWriter writer(path);
            if (!writer.open() || !writer.write(std::string(100'000, 'x'))) return 1;
            raise(SIGKILL);
            return 2;
        });
        ASSERT_EQ(status, -1);  // killed, not exited
    }
    // Each killed save removed the file of the one before it; the last one is left.
    ASSERT_EQ(entries().size(), 2u);
    // The next ordinary save also removes the temporary file that was left over.
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readTestFile(path), "new");
    EXPECT_EQ(entries(), std::set<std::string>{"snapshot.plist"});
}

TEST_F(AtomicFileTest, OnlyUnheldTemporaryFilesOfTheSameTargetAreRemoved) {
    std::string path = tmp / "data.json";
    writeTestFile(tmp / "elsewhere", "untouched");
    AtomicFileWriter live(path);  // another save of the same target, still writing
    ASSERT_TRUE(live.open());
    ASSERT_TRUE(live.write("live"));
    std::set<std::string> liveNames = entries();
    // The second entry is the live writer's temporary file, which must survive the cleanup below.
    ASSERT_EQ(liveNames.size(), 2u);
    UniqueFd held;  // a temporary file some other writer holds locked

    // Each case names a file placed beside the target and says whether the save below removes it;
    // make builds something other than a regular file, and nullptr means a plain file. Only
    // regular files named ".data.json.tmp-" plus exactly six letters or digits are removed. Five
    // or seven characters, an underscore, an empty suffix, another target's name, a missing dot, a
    // folder, a fifo or a link all stay.
    struct Case {
        const char* name;
        bool removed;
        void (*make)(const std::string& path, const std::string& elsewhere);
    } cases[] = {
        {".data.json.tmp-abc123", true, nullptr},
        {".data.json.tmp-QZ09az", true, nullptr},
        {".data.json.tmp-abc12", false, nullptr},
        {".data.json.tmp-abc1234", false, nullptr},
        {".data.json.tmp-abc_12", false, nullptr},
        {".data.json.tmp-", false, nullptr},
        {".other.json.tmp-abc123", false, nullptr},
        {"data.json.tmp-abc123", false, nullptr},
        {".data.json.tmp-dir123", false, [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); }},
        {".data.json.tmp-fifo12", false, [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }},
        {".data.json.tmp-link12", false,
         [](const std::string& p, const std::string& elsewhere) { symlink(elsewhere.c_str(), p.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        if (c.make) c.make(tmp / c.name, tmp / "elsewhere");
        else writeTestFile(tmp / c.name, "left by an earlier save");
    }
    writeTestFile(tmp / ".data.json.tmp-held12", "held");
    held.reset(::open((tmp / ".data.json.tmp-held12").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held);
    // The exclusive lock stands for another writer still using this temporary file, so the file
    // must be kept.
    ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
    bool ownedByAnother = geteuid() == 0;  // only root can give a file away
    if (ownedByAnother) {
        writeTestFile(tmp / ".data.json.tmp-other1", "another user's");
        // A file that belongs to another user must also be kept.
        ASSERT_EQ(chown((tmp / ".data.json.tmp-other1").c_str(), 65534, 65534), 0);
    }

    // This save is what sweeps away the stale temporary files of data.json.
    ASSERT_TRUE(writeFileAtomically(path, "new"));

    // Builds every name that must survive: the live writer's file, the target, the unrelated file,
    // the held and foreign files, and the cases that are not removed.
    std::set<std::string> expected = liveNames;
    expected.insert("data.json");
    expected.insert("elsewhere");
    expected.insert(".data.json.tmp-held12");
    if (ownedByAnother) expected.insert(".data.json.tmp-other1");
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        if (!c.removed) expected.insert(c.name);
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readTestFile(path), "new");
    EXPECT_EQ(readTestFile(tmp / "elsewhere"), "untouched");

    // The live save was left alone and still completes.
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(readTestFile(path), "live");
}

TEST_F(AtomicFileTest, ReadWholeFileTakesOnlyRegularFilesWithinTheLimit) {
    writeTestFile(tmp / "ten", "0123456789");
    writeTestFile(tmp / "empty", "");
    ASSERT_EQ(symlink((tmp / "ten").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_EQ(mkdir((tmp / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);  // must not block waiting for a writer
    ASSERT_EQ(symlink((tmp / "fifo").c_str(), (tmp / "fifo-link").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "missing").c_str(), (tmp / "dangling").c_str()), 0);
    struct Case {
        const char* name;
        size_t maxBytes;
        std::optional<std::string> content;
        int error;
        // refuse is the default, so a link in the last path component is refused unless a case
        // asks to follow it.
        FinalLink link = FinalLink::refuse;
    } cases[] = {
        {"ten", 10, "0123456789", 0},
        {"ten", 1 << 20, "0123456789", 0},
        {"ten", SIZE_MAX, "0123456789", 0},
        {"ten", 9, std::nullopt, EFBIG},
        {"empty", 0, "", 0},
        {"missing", 10, std::nullopt, ENOENT},
        {"link", 10, std::nullopt, ELOOP},
        {"folder", 10, std::nullopt, EINVAL},
        {"fifo", 10, std::nullopt, EINVAL},
        {"link", 10, "0123456789", 0, FinalLink::follow},
        {"link", 9, std::nullopt, EFBIG, FinalLink::follow},
        {"fifo-link", 10, std::nullopt, EINVAL, FinalLink::follow},
        {"dangling", 10, std::nullopt, ENOENT, FinalLink::follow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.maxBytes) +
                     (c.link == FinalLink::follow ? " following" : ""));
        // Cleared so that a stale errno from earlier calls cannot pass the check.
        errno = 0;
        std::optional<std::string> content = readWholeFile(tmp / c.name, c.maxBytes, c.link);
        EXPECT_EQ(content, c.content);
        if (!c.content) {
            // A failure reports its cause in errno: EFBIG past maxBytes, ELOOP for a refused link,
            // EINVAL for anything that is not a regular file, and ENOENT for a missing file or a
            // dangling link.
            EXPECT_EQ(errno, c.error);
        }
    }
}
